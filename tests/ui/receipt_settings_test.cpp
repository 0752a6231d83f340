// The receipt settings window: what it saves is what the till reads, a
// field that does not fit is named before anything is written, and 打印测试
// prints on the printer the fields describe.
#include "platform/ScriptedInteraction.h"
#include "sales/XpszUnit.h"
#include "sales/receipt/EscPos.h"

#include "FakePrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using receipt::PrinterKind;

class ReceiptSettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Fails the test before the working directory is changed if the temporary directory could
        // not be made.
        ASSERT_TRUE(dir.isValid());
        QDir::setCurrent(dir.path());
    }
    // Goes back to the directory saved in `before`. TearDown runs before the members are
    // destroyed, so the test leaves the temporary directory before `dir` removes it.
    void TearDown() override { QDir::setCurrent(before); }

    // Text of the most recent message box the scripted user was shown, or an empty string when
    // there was none. Each test checks only this last one.
    QString lastMessage() const { return user.messages.empty() ? QString() : user.messages.back().text; }

    // Set at construction, before SetUp changes directory, so it holds the directory the run
    // started in.
    QString before = QDir::currentPath();
    QTemporaryDir dir;
    platform::ScriptedInteraction user;
    // Declared after `user`, so it is built from an already constructed `user` and destroyed
    // before `user` is.
    platform::ScopedInteraction installed{user};
};

// Fills in a network printer and saves with SpeedButton1. It then reads receipt.ini back through
// receipt::readSettings, the reader the till uses, and opens a second window to see the same
// values loaded.
TEST_F(ReceiptSettingsWindow, WhatIsSavedIsWhatTheTillReads) {
    TXpszForm form;
    form.show();
    form.ComboBox1->setCurrentIndex(2);  // 热敏打印机（网络）
    form.Edit2->setText(QStringLiteral("127.0.0.1:9101"));
    form.ComboBox2->setCurrentIndex(1);  // 80 mm
    form.CheckBox1->setChecked(true);
    form.CheckBox3->setChecked(true);
    form.Edit5->setText(QStringLiteral("2号机"));
    form.Edit6->setText(QStringLiteral("好邻居便利店"));
    form.Edit9->setText(QStringLiteral("谢谢惠顾"));
    // With the network kind chosen, only the address field is editable.
    EXPECT_FALSE(form.Edit1->isEnabled());
    EXPECT_TRUE(form.Edit2->isEnabled());
    form.SpeedButton1->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("小票设置已保存！"));

    // readSettings reports a problem text alongside the settings. An empty problem means the file
    // was read without complaint.
    const receipt::SettingsRead read = receipt::readSettings(dir.filePath(QStringLiteral("receipt.ini")));
    EXPECT_EQ(read.problem, QString());
    EXPECT_EQ(read.settings.kind, PrinterKind::Network);
    EXPECT_EQ(read.settings.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(read.settings.port, 9101);
    EXPECT_EQ(read.settings.paper, receipt::Paper::mm80);
    EXPECT_TRUE(read.settings.autoPrint);
    // The two checked boxes, CheckBox1 and CheckBox3, come back as autoPrint and print.drawer.
    EXPECT_TRUE(read.settings.print.drawer);
    EXPECT_EQ(read.settings.till, QStringLiteral("2号机"));
    EXPECT_EQ(read.settings.shopName, QStringLiteral("好邻居便利店"));

    // Shown again, the window holds what the file says.
    TXpszForm again;
    // Showing a fresh window loads receipt.ini again, so these values come from the file, not from
    // the first form.
    again.show();
    EXPECT_EQ(again.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(again.Edit2->text(), QStringLiteral("127.0.0.1:9101"));
    EXPECT_EQ(again.Edit5->text(), QStringLiteral("2号机"));
    EXPECT_TRUE(again.CheckBox1->isChecked());
}

// Each case leaves the chosen kind's field empty or malformed. The message must name it, no
// receipt.ini may appear, and the window must stay open.
TEST_F(ReceiptSettingsWindow, AFieldThatDoesNotFitIsNamedAndNothingIsWritten) {
    const struct {
        int kind;
        const char16_t* device;
        const char16_t* address;
        const char16_t* message;
    } cases[] = {
        {2, u"", u"printer:http", u"网络地址“printer:http”不对，应为 主机:端口，例如 192.168.1.50:9100"},
        {2, u"", u"", u"选了热敏打印机（网络），请填写网络地址"},
        {1, u"", u"", u"选了热敏打印机（USB 设备文件），请填写设备文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.message).toStdString());
        // A new form for each case, so no field carries over from the case before.
        TXpszForm form;
        form.show();
        // Kind 1 needs the device file in Edit1, kind 2 the address in Edit2. The other edit is
        // set empty either way.
        form.ComboBox1->setCurrentIndex(c.kind);
        form.Edit1->setText(QString::fromUtf16(c.device));
        form.Edit2->setText(QString::fromUtf16(c.address));
        form.SpeedButton1->click();
        EXPECT_EQ(lastMessage(), QString::fromUtf16(c.message));
        // The directory starts empty and no case may save, so any receipt.ini here means a refused
        // save still wrote.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("receipt.ini"))));
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(ReceiptSettingsWindow, AHandWrittenFileThatIsWrongIsToldAtShowing) {
    QFile ini(dir.filePath(QStringLiteral("receipt.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // A [printer] section whose kind is an unknown word, with nothing else.
    ini.write("[printer]\nkind=laser\n");
    ini.close();
    TXpszForm form;
    form.show();
    // Only this part of the message is checked. The whole text is printed on failure.
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("kind 的值“laser”不对"))) << lastMessage().toStdString();
}

TEST_F(ReceiptSettingsWindow, ATestReceiptGoesToThePrinterTheFieldsDescribe) {
    FakePrinter printer;
    TXpszForm form;
    form.show();
    form.ComboBox1->setCurrentIndex(2);
    // The address points at the fake printer's own port, which is only known at run time.
    form.Edit2->setText(QStringLiteral("127.0.0.1:%1").arg(printer.port()));
    form.Edit6->setText(QStringLiteral("好邻居便利店"));
    form.SpeedButton2->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("测试小票已打印！"));
    // The received bytes are decoded as GB18030 before the shop name and the test item are looked
    // for.
    QStringDecoder gb18030("GB18030");
    const QString printed = gb18030.decode(printer.received());
    EXPECT_TRUE(printed.contains(QStringLiteral("好邻居便利店")));
    EXPECT_TRUE(printed.contains(QStringLiteral("测试商品")));
    // Testing saves nothing.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("receipt.ini"))));
}

}  // namespace
