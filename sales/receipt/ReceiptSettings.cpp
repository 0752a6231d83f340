/*
 * Reads and writes a till's receipt settings as an INI file through QSettings, turning each key's
 * text into a Settings field. readSettings starts from a default Settings, fills it key by key and
 * keeps only the first problem it meets, so the message a shop sees names one key and its value.
 * Only when every key reads well does it ask missingFor whether the chosen kind lacks its target.
 * writeSettings writes every key back in forms the reader accepts: kinds by name, booleans as 1 or
 * 0, and the address as host:port.
 */
#include "sales/receipt/ReceiptSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace receipt {

namespace {

// Pairs each printer kind with its name in the file; None has no entry, so it has no name.
struct KindName {
    PrinterKind kind;
    const char* name;
};

constexpr KindName kKinds[] = {
    {PrinterKind::Device, "device"}, {PrinterKind::Network, "network"}, {PrinterKind::Queue, "queue"},
    {PrinterKind::System, "system"}, {PrinterKind::Pdf, "pdf"},         {PrinterKind::Screen, "screen"},
};

// Searches kKinds in order; None, absent from the table, gives an empty string, which readSettings
// takes back as None.
QString nameOf(PrinterKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return QString::fromLatin1(k.name);
    return QString();
}

// One message for any bad value: the key as the shop sees it, the value as read, and the values
// the key takes.
QString badValue(const QString& key, const QString& value, const QString& allowed) {
    return QStringLiteral("receipt.ini 里 %1 的值“%2”不对，应为 %3").arg(key, value, allowed);
}

// yes/no keys: 1/0, true/false, yes/no, on/off.
bool readSwitch(QSettings& ini, const QString& key, bool fallback, QString& problem) {
    // An absent key keeps the caller's default, while a present but empty one counts as off.
    if (!ini.contains(key)) return fallback;
    const QString value = ini.value(key).toString().trimmed().toLower();
    if (value == u"1" || value == u"true" || value == u"yes" || value == u"on") return true;
    if (value == u"0" || value == u"false" || value == u"no" || value == u"off" || value.isEmpty()) return false;
    // Only the first problem in the whole file is kept, and it quotes the raw value, before
    // trimming and lower-casing.
    if (problem.isEmpty()) problem = badValue(key, ini.value(key).toString(), QStringLiteral("1 或 0"));
    return fallback;
}

QString text(QSettings& ini, const QString& key) {
    // A value with a comma reads as a list; the shop meant the text.
    const QVariant v = ini.value(key);
    // Rejoined with ", ", the list becomes one text again; only a plain string is trimmed.
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString().trimmed();
}

}  // namespace

SettingsRead readSettings(const QString& iniPath) {
    SettingsRead read;
    // No file is not a problem: the default Settings, with kind None, means no printer.
    if (!QFileInfo::exists(iniPath)) return read;
    QSettings ini(iniPath, QSettings::IniFormat);
    // A file QSettings cannot parse yields the defaults plus this message, and no key is read.
    if (ini.status() != QSettings::NoError) {
        read.problem = QStringLiteral("receipt.ini 读不了，请检查它的格式");
        return read;
    }
    Settings& s = read.settings;
    QString& problem = read.problem;

    // Lower-cased, so "Network" matches "network"; an empty or missing kind counts as known and
    // leaves None.
    const QString kind = text(ini, QStringLiteral("printer/kind")).toLower();
    bool known = kind.isEmpty();
    for (const KindName& k : kKinds) {
        if (kind == QString::fromLatin1(k.name)) {
            s.kind = k.kind;
            known = true;
        }
    }
    // This check comes first, so it needs no guard; every later check writes only into an empty
    // problem.
    if (!known)
        problem = badValue(QStringLiteral("[printer] kind"), kind,
                           QStringLiteral("device、network、queue、system、pdf 或 screen"));

    s.device = text(ini, QStringLiteral("printer/device"));
    s.queue = text(ini, QStringLiteral("printer/queue"));
    s.pdf = text(ini, QStringLiteral("printer/pdf"));
    const QString address = text(ini, QStringLiteral("printer/address"));
    // A bad address leaves host and port as they were, so a network printer would also fail
    // missingFor, but only this message is kept.
    if (!address.isEmpty() && !parseAddress(address, s) && problem.isEmpty())
        problem =
            badValue(QStringLiteral("[printer] address"), address, QStringLiteral("主机:端口，例如 192.168.1.50:9100"));
    const QString width = text(ini, QStringLiteral("printer/width"));
    // Only "80" changes the paper; "58" or no value keeps the 58 mm default, and anything else is
    // a problem.
    if (width == u"80") s.paper = Paper::mm80;
    else if (!width.isEmpty() && width != u"58" && problem.isEmpty())
        problem = badValue(QStringLiteral("[printer] width"), width, QStringLiteral("58 或 80"));
    // Upper-cased, so "utf-8" and "utf8" both match; GB18030 or no value leaves the encoding as
    // PrintOptions starts it, and the message shows the upper-cased text.
    const QString encoding = text(ini, QStringLiteral("printer/encoding")).toUpper();
    if (encoding == u"UTF-8" || encoding == u"UTF8") s.print.encoding = Encoding::Utf8;
    else if (!encoding.isEmpty() && encoding != u"GB18030" && problem.isEmpty())
        problem = badValue(QStringLiteral("[printer] encoding"), encoding, QStringLiteral("GB18030 或 UTF-8"));

    // Each default applies when its key is absent or unreadable: no automatic receipt, cutting on,
    // drawer not opened.
    s.autoPrint = readSwitch(ini, QStringLiteral("receipt/auto"), false, problem);
    s.print.cut = readSwitch(ini, QStringLiteral("receipt/cut"), true, problem);
    s.print.drawer = readSwitch(ini, QStringLiteral("receipt/drawer"), false, problem);
    s.till = text(ini, QStringLiteral("receipt/till"));
    s.shopName = text(ini, QStringLiteral("shop/name"));
    s.shopAddress = text(ini, QStringLiteral("shop/address"));
    s.shopPhone = text(ini, QStringLiteral("shop/phone"));
    s.footer = text(ini, QStringLiteral("shop/footer"));

    // Completeness is judged only when every value read well, so at most one message reaches the
    // shop.
    if (problem.isEmpty()) {
        const QString missing = missingFor(s);
        if (!missing.isEmpty())
            problem = QStringLiteral("receipt.ini 选了 kind=%1，但没有写 %2").arg(nameOf(s.kind), missing);
    }
    return read;
}

bool parseAddress(const QString& address, Settings& s) {
    const QString trimmed = address.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(u':');
    bool portOk = true;
    const uint port = colon < 0 ? 9100 : trimmed.mid(colon + 1).toUInt(&portOk);
    const QString host = colon < 0 ? trimmed : trimmed.left(colon);
    // "shop:" fails because an empty port text does not convert; so do port 0, ports above 65535
    // and a host with a space. s changes only on success.
    if (!portOk || port == 0 || port > 65535 || host.isEmpty() || host.contains(u' ')) return false;
    s.host = host;
    s.port = quint16(port);
    return true;
}

QString missingFor(const Settings& s) {
    switch (s.kind) {
        case PrinterKind::Device:
            return s.device.isEmpty() ? QStringLiteral("[printer] device") : QString();
        case PrinterKind::Network:
            return s.host.isEmpty() ? QStringLiteral("[printer] address") : QString();
        case PrinterKind::Queue:
            return s.queue.isEmpty() ? QStringLiteral("[printer] queue") : QString();
        case PrinterKind::Pdf:
            return s.pdf.isEmpty() ? QStringLiteral("[printer] pdf") : QString();
        // None, System and Screen need no target named in the file.
        default:
            return QString();
    }
}

bool writeSettings(const QString& iniPath, const Settings& s) {
    QSettings ini(iniPath, QSettings::IniFormat);
    // Clearing first drops any key not written below, and empty fields are written as empty keys.
    ini.clear();
    ini.setValue(QStringLiteral("printer/kind"), nameOf(s.kind));
    ini.setValue(QStringLiteral("printer/device"), s.device);
    ini.setValue(QStringLiteral("printer/address"),
                 s.host.isEmpty() ? QString() : s.host + u':' + QString::number(s.port));
    ini.setValue(QStringLiteral("printer/queue"), s.queue);
    ini.setValue(QStringLiteral("printer/pdf"), s.pdf);
    ini.setValue(QStringLiteral("printer/width"), s.paper == Paper::mm80 ? QStringLiteral("80") : QStringLiteral("58"));
    ini.setValue(QStringLiteral("printer/encoding"),
                 s.print.encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB18030"));
    // Booleans go out as 1 and 0, which readSwitch reads back.
    ini.setValue(QStringLiteral("receipt/auto"), s.autoPrint ? 1 : 0);
    ini.setValue(QStringLiteral("receipt/cut"), s.print.cut ? 1 : 0);
    ini.setValue(QStringLiteral("receipt/drawer"), s.print.drawer ? 1 : 0);
    ini.setValue(QStringLiteral("receipt/till"), s.till);
    ini.setValue(QStringLiteral("shop/name"), s.shopName);
    ini.setValue(QStringLiteral("shop/address"), s.shopAddress);
    ini.setValue(QStringLiteral("shop/phone"), s.shopPhone);
    ini.setValue(QStringLiteral("shop/footer"), s.footer);
    ini.sync();
    // The result is the status after sync, so a file that could not be written gives false.
    return ini.status() == QSettings::NoError;
}

}  // namespace receipt
