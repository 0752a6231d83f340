#include "platform/ReceiptSend.h"

#include "FakePrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

using platform::ReceiptMillis;
using receipt::PrinterKind;

receipt::Settings networkAt(quint16 port)
{
    receipt::Settings s;
    s.kind = PrinterKind::Network;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    return s;
}

QByteArray someReceipt()
{
    QByteArray bytes("\x1b@\x1c&");
    for (int i = 0; i < 40; ++i)
        bytes += QByteArray("\xb5\xea line ") + QByteArray::number(i) + '\n';
    return bytes + QByteArray("\x1dV\x42\x00", 4);
}

TEST(ReceiptSend, ANetworkPrinterGetsEveryByteExactly)
{
    FakePrinter printer;
    const QByteArray bytes = someReceipt();
    const platform::ReceiptSent sent = platform::sendReceiptBytes(networkAt(printer.port()), bytes);
    EXPECT_TRUE(sent.sent) << sent.problem.toStdString();
    EXPECT_EQ(printer.received().toHex(), bytes.toHex());
}

TEST(ReceiptSend, APrinterThatIsNotThereOrStuckIsToldWithinTheLimit)
{
    // A port nobody listens on: take one and let it go.
    quint16 freePort = 0;
    {
        FakePrinter taken;
        freePort = taken.port();
        platform::sendReceiptBytes(networkAt(freePort), "x");
    }
    const platform::ReceiptSent refused = platform::sendReceiptBytes(networkAt(freePort), someReceipt());
    EXPECT_FALSE(refused.sent);
    EXPECT_TRUE(refused.problem.contains(QStringLiteral("没有打印机在听"))) << refused.problem.toStdString();

    // A printer that takes the connection and never reads: a receipt larger
    // than what the connection buffers waits until the limit.
    FakePrinter stuck(FakePrinter::Mode::Hangs);
    const QByteArray large(16 * 1024 * 1024, 'x');
    const platform::ReceiptSent hung =
        platform::sendReceiptBytes(networkAt(stuck.port()), large, ReceiptMillis(300));
    EXPECT_FALSE(hung.sent);
    EXPECT_TRUE(hung.problem.contains(QStringLiteral("没有回应"))) << hung.problem.toStdString();

    receipt::Settings nowhere = networkAt(9100);
    nowhere.host = QStringLiteral("no-such-printer.invalid");
    const platform::ReceiptSent unknown = platform::sendReceiptBytes(nowhere, "x");
    EXPECT_FALSE(unknown.sent);
    EXPECT_TRUE(unknown.problem.contains(QStringLiteral("找不到打印机"))) << unknown.problem.toStdString();
}

TEST(ReceiptSend, TheCashierCanGiveUpTheWait)
{
    FakePrinter stuck(FakePrinter::Mode::Hangs);
    int asked = 0;
    const platform::ReceiptSent sent = platform::sendReceiptBytes(
        networkAt(stuck.port()), QByteArray(16 * 1024 * 1024, 'x'), ReceiptMillis(60000), [&](ReceiptMillis) {
            return ++asked < 3;
        });
    EXPECT_FALSE(sent.sent);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(sent.problem.contains(QStringLiteral("已取消"))) << sent.problem.toStdString();
}

TEST(ReceiptSend, ADeviceFileGetsTheBytesOrSaysThePrinterIsNotThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    receipt::Settings s;
    s.kind = PrinterKind::Device;

    // A FIFO stands for the printer's device: with nobody reading, the
    // printer is off.
    s.device = dir.filePath(QStringLiteral("lp0"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(s.device).constData(), 0600), 0);
    const platform::ReceiptSent off = platform::sendReceiptBytes(s, someReceipt());
    EXPECT_FALSE(off.sent);
    EXPECT_TRUE(off.problem.contains(QStringLiteral("没有接上或没有开机"))) << off.problem.toStdString();

    QByteArray got;
    const int reader = ::open(QFile::encodeName(s.device).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const QByteArray bytes = someReceipt();
    const platform::ReceiptSent sent = platform::sendReceiptBytes(s, bytes);
    EXPECT_TRUE(sent.sent) << sent.problem.toStdString();
    char buf[8192];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(reader);
    EXPECT_EQ(got.toHex(), bytes.toHex());

    s.device = dir.filePath(QStringLiteral("usb/lp9"));
    const platform::ReceiptSent missing = platform::sendReceiptBytes(s, bytes);
    EXPECT_FALSE(missing.sent);
    EXPECT_TRUE(missing.problem.contains(s.device)) << missing.problem.toStdString();
}

TEST(ReceiptSend, AQueueThatIsNotThereIsNamed)
{
    receipt::Settings s;
    s.kind = PrinterKind::Queue;
    s.queue = QStringLiteral("jxc-no-such-queue");
    const platform::ReceiptSent sent = platform::sendReceiptBytes(s, someReceipt());
    EXPECT_FALSE(sent.sent);
    EXPECT_TRUE(sent.problem.contains(QStringLiteral("没有名为 jxc-no-such-queue 的打印队列"))) << sent.problem.toStdString();
}

}  // namespace
