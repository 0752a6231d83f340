// A receipt printed where the till's settings say, and a printer's trouble
// told as a reason within its limit, with 取消 on a wait past a second.
#include "platform/ReceiptPage.h"
#include "platform/ReceiptPrinter.h"
#include "platform/ScriptedInteraction.h"
#include "sales/receipt/EscPos.h"

#include "FakePrinter.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using receipt::PrinterKind;

// Every line has the same price. With 3000 lines the receipt is long enough to fill what a FIFO
// can hold.
receipt::Receipt sale(int lines = 2) {
    receipt::Receipt r;
    r.shopName = QStringLiteral("好邻居便利店");
    r.number = QStringLiteral("000007");
    r.time = QDateTime(QDate(2026, 12, 14), QTime(18, 30, 0));
    for (int i = 0; i < lines; ++i) r.lines.append({QStringLiteral("中华铅笔 %1").arg(i), 2, 1.5L, 3});
    return r;
}

class ReceiptPrinterTest : public ::testing::Test {
protected:
    platform::ScriptedInteraction user;
    // Members are built in order, so user exists before installed takes it. For the fixture's
    // lifetime, windows that the code under test opens go to user's scripted handlers.
    platform::ScopedInteraction installed{user};
    QTemporaryDir dir;
};

TEST_F(ReceiptPrinterTest, AThermalPrinterGetsTheLaidOutBytes) {
    FakePrinter printer;
    receipt::Settings s;
    s.kind = PrinterKind::Network;
    s.host = QStringLiteral("127.0.0.1");
    s.port = printer.port();
    s.paper = receipt::Paper::mm80;
    s.print = {receipt::Encoding::Gb18030, true, true};
    EXPECT_EQ(platform::printReceipt(nullptr, s, sale()), QString());
    // The fake printer must receive exactly layOut followed by escPos with the same paper and
    // print settings. They are compared as hex so a mismatch shows which bytes differ.
    EXPECT_EQ(printer.received().toHex(), receipt::escPos(receipt::layOut(sale(), s.paper), s.print).toHex());
    // A send that finishes at once never shows the waiting box.
    EXPECT_TRUE(user.waitingShown.empty());
}

TEST_F(ReceiptPrinterTest, APrinterThatTakesNothingIsGivenUpByTheCashier) {
    ASSERT_TRUE(dir.isValid());
    receipt::Settings s;
    s.kind = PrinterKind::Device;
    s.device = dir.filePath(QStringLiteral("lp0"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(s.device).constData(), 0600), 0);
    // The printer is there but takes no more: a receipt longer than the
    // device buffers waits.
    const int reader = ::open(QFile::encodeName(s.device).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QString text;
    // When the waiting box appears, this records its label and clicks the button named
    // cancelPrint, which is what ends the stuck write.
    user.onWaiting = [&](QWidget* box) {
        if (auto* label = box->findChild<QLabel*>()) text = label->text();
        box->findChild<QPushButton*>(QStringLiteral("cancelPrint"))->click();
    };
    const QString why = platform::printReceipt(nullptr, s, sale(3000));
    ::close(reader);
    ASSERT_EQ(user.waitingShown.size(), 1u);
    EXPECT_EQ(text, QStringLiteral("正在打印小票…"));
    EXPECT_TRUE(why.contains(QStringLiteral("已取消"))) << why.toStdString();
}

TEST_F(ReceiptPrinterTest, APageOrTheScreenShowsTheSameRows) {
    ASSERT_TRUE(dir.isValid());
    receipt::Settings s;
    s.kind = PrinterKind::Pdf;
    s.pdf = dir.filePath(QStringLiteral("小票.pdf"));
    EXPECT_EQ(platform::printReceipt(nullptr, s, sale()), QString());
    EXPECT_TRUE(QFile::exists(s.pdf));

    s.kind = PrinterKind::Screen;
    QList<receipt::Row> shown;
    // dynamic_cast takes rows only from a ReceiptScreen and ignores any other modal window.
    user.onModal = [&](QWidget* window) {
        if (auto* screen = dynamic_cast<platform::ReceiptScreen*>(window)) shown = screen->rows();
    };
    EXPECT_EQ(platform::printReceipt(nullptr, s, sale()), QString());
    ASSERT_EQ(user.modalShown.size(), 1u);
    const QList<receipt::Row> rows = receipt::layOut(sale(), s.paper);
    ASSERT_EQ(shown.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(shown[i].text, rows[i].text);

    // With no printer kind set, the reason tells the cashier where to set one up.
    s.kind = PrinterKind::None;
    EXPECT_EQ(platform::printReceipt(nullptr, s, sale()),
              QStringLiteral("还没有设置小票打印机（其他功能 → 小票设置）"));
}

}  // namespace
