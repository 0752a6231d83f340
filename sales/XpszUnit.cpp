/*
 * Edits the receipt printer settings kept in receipt.ini in the working directory. FormShow reads
 * the file, and showSettings copies each value into its control. fieldsSettings goes the other
 * way: it trims the text fields and checks the network address and the field the chosen printer
 * needs. Saving and test printing both call fieldsSettings first and stop at its problem, so
 * neither writes nor prints settings it found wanting. ComboBox1Change enables only the controls
 * that matter to the chosen printer kind, and showSettings runs it after every fill.
 */
#include "sales/XpszUnit.h"

#include "platform/Fonts.h"
#include "platform/HeaderStrip.h"
#include "platform/Platform.h"
#include "platform/ReceiptPrinter.h"
#include "platform/Wiring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TXpszForm* XpszForm = nullptr;

namespace {

constexpr int kWidth = 420, kHeight = 520;
// The body starts below the header at 49 and is 520 − 49 = 471 pixels tall.
constexpr int kHeaderHeight = 49;

// The printer kinds in the order the list offers them.
const std::pair<receipt::PrinterKind, const char*> kKinds[] = {
    {receipt::PrinterKind::None, "不打印小票"},
    {receipt::PrinterKind::Device, "热敏打印机（USB 设备文件）"},
    {receipt::PrinterKind::Network, "热敏打印机（网络）"},
    {receipt::PrinterKind::Queue, "热敏打印机（系统打印队列）"},
    {receipt::PrinterKind::System, "普通打印机"},
    {receipt::PrinterKind::Pdf, "PDF 文件"},
    {receipt::PrinterKind::Screen, "屏幕（不打印，只显示）"},
};

// The field that holds a key, as the window names it.
QString fieldFor(const QString& key) {
    // Only the key's ending is matched; any key not ending in device, address or queue is named as
    // the PDF field.
    if (key.endsWith(u"device")) return QStringLiteral("设备文件");
    if (key.endsWith(u"address")) return QStringLiteral("网络地址");
    if (key.endsWith(u"queue")) return QStringLiteral("打印队列");
    return QStringLiteral("PDF 文件");
}

}  // namespace

// The path is resolved against the process's current directory at each call, so a change of
// working directory points the window at another file.
QString TXpszForm::iniPath() { return QDir::current().filePath(QStringLiteral("receipt.ini")); }

TXpszForm::TXpszForm() {
    setWindowTitle(QStringLiteral("小票设置"));
    setClientSize(kWidth, kHeight);

    const platform::HeaderStrip header = platform::headerStrip(this, kWidth, QStringLiteral("小票设置   打印机"));
    Panel1 = header.panel;
    Label1 = header.title;
    Label2 = header.at;
    // Positions count back from the right edge: 420 − 190 = 230 for 保存, 420 − 130 = 290 for 打印测试,
    // and 420 − 58 = 362 for 退出.
    SpeedButton1 = platform::headerButton(Panel1, QStringLiteral("保存"), kWidth - 190);
    SpeedButton2 = platform::headerButton(Panel1, QStringLiteral("打印测试"), kWidth - 130);
    SpeedButton2->setFixedWidth(64);
    SpeedButton3 = platform::headerButton(Panel1, QStringLiteral("退出"), kWidth - 58);

    auto* body = new QFrame(this);
    body->setGeometry(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight);
    body->setFont(platform::songti(13));
    auto* form = new QFormLayout(body);
    form->setContentsMargins(24, 16, 24, 16);
    ComboBox1 = new QComboBox(body);
    // Items are added in kKinds order, so a list index is also an index into kKinds; showSettings,
    // fieldsSettings and ComboBox1Change rely on this.
    for (const auto& [kind, caption] : kKinds) ComboBox1->addItem(QString::fromUtf8(caption));
    Edit1 = new QLineEdit(body);
    Edit1->setPlaceholderText(QStringLiteral("/dev/usb/lp0"));
    Edit2 = new QLineEdit(body);
    Edit2->setPlaceholderText(QStringLiteral("192.168.1.50:9100"));
    Edit3 = new QLineEdit(body);
    Edit3->setPlaceholderText(QStringLiteral("打印队列或打印机的名字，空着用默认打印机"));
    Edit4 = new QLineEdit(body);
    Edit4->setPlaceholderText(QStringLiteral("小票.pdf"));
    ComboBox2 = new QComboBox(body);
    ComboBox2->addItems({QStringLiteral("58 毫米（每行 32 个字符）"), QStringLiteral("80 毫米（每行 48 个字符）")});
    ComboBox3 = new QComboBox(body);
    ComboBox3->addItems({QStringLiteral("GB18030"), QStringLiteral("UTF-8")});
    CheckBox1 = new QCheckBox(QStringLiteral("每次销售后打印小票"), body);
    CheckBox2 = new QCheckBox(QStringLiteral("打印完切纸"), body);
    CheckBox3 = new QCheckBox(QStringLiteral("打印时打开钱箱"), body);
    Edit5 = new QLineEdit(body);
    Edit6 = new QLineEdit(body);
    Edit7 = new QLineEdit(body);
    Edit8 = new QLineEdit(body);
    Edit9 = new QLineEdit(body);
    Edit9->setPlaceholderText(QStringLiteral("谢谢惠顾，欢迎再来"));

    form->addRow(QStringLiteral("打印机"), ComboBox1);
    form->addRow(QStringLiteral("设备文件"), Edit1);
    form->addRow(QStringLiteral("网络地址"), Edit2);
    form->addRow(QStringLiteral("打印队列"), Edit3);
    form->addRow(QStringLiteral("PDF 文件"), Edit4);
    form->addRow(QStringLiteral("纸宽"), ComboBox2);
    form->addRow(QStringLiteral("编码"), ComboBox3);
    form->addRow(QString(), CheckBox1);
    form->addRow(QString(), CheckBox2);
    form->addRow(QString(), CheckBox3);
    form->addRow(QStringLiteral("收银台"), Edit5);
    form->addRow(QStringLiteral("店名"), Edit6);
    form->addRow(QStringLiteral("地址"), Edit7);
    form->addRow(QStringLiteral("电话"), Edit8);
    form->addRow(QStringLiteral("页脚"), Edit9);

    platform::onClick(SpeedButton1, this, [this] { SpeedButton1Click(); });
    platform::onClick(SpeedButton2, this, [this] { SpeedButton2Click(); });
    platform::onClick(SpeedButton3, this, [this] { SpeedButton3Click(); });
    // The list's signal is joined with plain connect, so the handler is run inside
    // platform::guarded here.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { platform::guarded(this, [this] { ComboBox1Change(); }); });
}

void TXpszForm::FormShow() {
    centreOnScreen();
    // The file is read anew at every showing, so edits left unsaved at an earlier showing are
    // dropped.
    const receipt::SettingsRead read = receipt::readSettings(iniPath());
    showSettings(read.settings);
    // A read problem is shown after the fields are filled, so the user sees whatever settings came
    // back alongside it.
    if (!read.problem.isEmpty()) platform::notice(this, read.problem);
}

void TXpszForm::showSettings(const receipt::Settings& s) {
    // There is no break, so the last match wins; a kind absent from kKinds leaves the list where
    // it was.
    for (int i = 0; i < int(std::size(kKinds)); ++i)
        if (kKinds[i].first == s.kind) ComboBox1->setCurrentIndex(i);
    Edit1->setText(s.device);
    // Host and port are joined as host:port, so host printer.lan with port 9100 gives
    // printer.lan:9100. An empty host leaves the field empty rather than showing a port alone.
    Edit2->setText(s.host.isEmpty() ? QString() : s.host + u':' + QString::number(s.port));
    Edit3->setText(s.queue);
    Edit4->setText(s.pdf);
    // Index 1 is 80 mm, and every other paper value shows as 58 mm; likewise, any encoding other
    // than UTF-8 shows as GB18030.
    ComboBox2->setCurrentIndex(s.paper == receipt::Paper::mm80 ? 1 : 0);
    ComboBox3->setCurrentIndex(s.print.encoding == receipt::Encoding::Utf8 ? 1 : 0);
    CheckBox1->setChecked(s.autoPrint);
    CheckBox2->setChecked(s.print.cut);
    CheckBox3->setChecked(s.print.drawer);
    Edit5->setText(s.till);
    Edit6->setText(s.shopName);
    Edit7->setText(s.shopAddress);
    Edit8->setText(s.shopPhone);
    Edit9->setText(s.footer);
    // Called directly because setCurrentIndex emits no change signal when the index stays the
    // same, which would leave the enabled states from before.
    ComboBox1Change();
}

receipt::SettingsRead TXpszForm::fieldsSettings() const {
    receipt::SettingsRead read;
    receipt::Settings& s = read.settings;
    // qBound keeps the index inside the table, so -1 (an empty selection) becomes 0 (no printer).
    s.kind = kKinds[qBound(0, ComboBox1->currentIndex(), int(std::size(kKinds)) - 1)].first;
    s.device = Edit1->text().trimmed();
    s.queue = Edit3->text().trimmed();
    s.pdf = Edit4->text().trimmed();
    s.paper = ComboBox2->currentIndex() == 1 ? receipt::Paper::mm80 : receipt::Paper::mm58;
    s.print.encoding = ComboBox3->currentIndex() == 1 ? receipt::Encoding::Utf8 : receipt::Encoding::Gb18030;
    s.autoPrint = CheckBox1->isChecked();
    s.print.cut = CheckBox2->isChecked();
    s.print.drawer = CheckBox3->isChecked();
    s.till = Edit5->text().trimmed();
    s.shopName = Edit6->text().trimmed();
    s.shopAddress = Edit7->text().trimmed();
    s.shopPhone = Edit8->text().trimmed();
    s.footer = Edit9->text().trimmed();
    // The address is checked whatever printer kind is chosen; an empty field is skipped, and
    // parseAddress fills the host and port in s.
    const QString address = Edit2->text().trimmed();
    // Only one problem is reported: a bad address wins over a missing field, and missingFor is
    // consulted only when the address passed.
    if (!address.isEmpty() && !receipt::parseAddress(address, s))
        read.problem = QStringLiteral("网络地址“%1”不对，应为 主机:端口，例如 192.168.1.50:9100").arg(address);
    else if (const QString missing = receipt::missingFor(s); !missing.isEmpty())
        read.problem = QStringLiteral("选了%1，请填写%2").arg(ComboBox1->currentText(), fieldFor(missing));
    return read;
}

// Queue and System share Edit3, and encoding, cut and drawer are enabled only for the three kinds
// Device, Network and Queue.
void TXpszForm::ComboBox1Change() {
    const receipt::PrinterKind kind = kKinds[qBound(0, ComboBox1->currentIndex(), int(std::size(kKinds)) - 1)].first;
    const bool escPos = kind == receipt::PrinterKind::Device || kind == receipt::PrinterKind::Network ||
                        kind == receipt::PrinterKind::Queue;
    Edit1->setEnabled(kind == receipt::PrinterKind::Device);
    Edit2->setEnabled(kind == receipt::PrinterKind::Network);
    Edit3->setEnabled(kind == receipt::PrinterKind::Queue || kind == receipt::PrinterKind::System);
    Edit4->setEnabled(kind == receipt::PrinterKind::Pdf);
    ComboBox3->setEnabled(escPos);
    CheckBox2->setEnabled(escPos);
    CheckBox3->setEnabled(escPos);
}

// The window closes only after a successful write; on a problem or a failed write it stays open
// with the entered values.
void TXpszForm::SpeedButton1Click() {
    const receipt::SettingsRead read = fieldsSettings();
    if (!read.problem.isEmpty()) {
        platform::notice(this, read.problem);
        return;
    }
    if (!receipt::writeSettings(iniPath(), read.settings)) {
        platform::notice(this, QStringLiteral("小票设置没有保存：%1 写不了").arg(iniPath()));
        return;
    }
    platform::notice(this, QStringLiteral("小票设置已保存！"));
    close();
}

// Prints from the fields as they stand, unsaved, so a setting can be tried before it is kept.
void TXpszForm::SpeedButton2Click() {
    const receipt::SettingsRead read = fieldsSettings();
    if (!read.problem.isEmpty()) {
        platform::notice(this, read.problem);
        return;
    }
    receipt::Receipt test;
    test.shopName = read.settings.shopName.isEmpty() ? QStringLiteral("小票打印测试") : read.settings.shopName;
    test.shopAddress = read.settings.shopAddress;
    test.shopPhone = read.settings.shopPhone;
    test.footer = read.settings.footer;
    test.till = read.settings.till;
    test.number = QStringLiteral("测试");
    test.time = QDateTime::currentDateTime();
    test.lines = {{QStringLiteral("测试商品（中文与 ABC 123）"), 1, 1, 1}};
    // An empty reason means the receipt went out; anything else is the reason it did not, and it
    // is shown after the failure text.
    const QString why = platform::printReceipt(this, read.settings, test);
    platform::notice(this,
                     why.isEmpty() ? QStringLiteral("测试小票已打印！") : QStringLiteral("测试小票没有打印：") + why);
}

void TXpszForm::SpeedButton3Click() { close(); }
