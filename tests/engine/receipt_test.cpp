/*
 * Tests receipt printing from text measurement through to printer bytes and the settings file.
 * Display width and wrapping feed the layout of a receipt into fixed-width rows for 58 mm and 80
 * mm paper. Those rows then become ESC/POS bytes in a chosen encoding. Settings are read from an
 * ini file, with a named problem for any bad value. threeItems gives the layout tests a shared
 * receipt, and texts, shown, bytes and writeIni turn inputs and outputs into forms the assertions
 * can compare.
 */
#include "sales/receipt/DisplayWidth.h"
#include "sales/receipt/EscPos.h"
#include "sales/receipt/ReceiptLayout.h"
#include "sales/receipt/ReceiptSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

using namespace receipt;

// The three lines add up to the totals row the layouts expect: 7.5 + 10.4 + 4 = 21.90 as the
// amount, and 5 + 1 + 2 = 8 as the item count. The second name is too wide for 58 mm paper but
// fits on 80 mm.
Receipt threeItems() {
    Receipt r;
    r.shopName = QStringLiteral("好邻居便利店");
    r.shopAddress = QStringLiteral("幸福路 8 号");
    r.shopPhone = QStringLiteral("0571-88886666");
    r.footer = QStringLiteral("谢谢惠顾");
    r.number = QStringLiteral("000042");
    r.time = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7));
    r.till = QStringLiteral("1号机");
    r.lines = {{QStringLiteral("中华铅笔"), 5, 1.5L, 7.5L},
               // 8 折: the price as sold after the discount
               {QStringLiteral("得力（deli）中性笔芯 0.5mm 黑色 20支装 考试专用"), 1, 10.4L, 10.4L},
               {QStringLiteral("矿泉水"), 2, 2, 4}};
    return r;
}

// Keeps only each row's text and drops its title flag, so a whole layout compares as a list of
// strings.
QStringList texts(const QList<Row>& rows) {
    QStringList out;
    for (const Row& row : rows) out.append(row.text);
    return out;
}

// Rows one per line, each between bars so trailing spaces show in a failure.
std::string shown(const QStringList& rows) { return (u'|' + rows.join(QStringLiteral("|\n|")) + u'|').toStdString(); }

TEST(Receipt, DisplayWidthCountsAChineseCharacterAsTwoColumns) {
    struct Case {
        const char16_t* text;
        int width;
    } cases[] = {
        {u"", 0}, {u"abc", 3}, {u"铅笔", 4}, {u"（deli）", 8}, {u"1号机", 5}, {u"e\u0301", 1}, {u"\U00020000", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayWidth(QString::fromUtf16(c.text)), c.width) << QString::fromUtf16(c.text).toStdString();
}

// Wrapping may drop spaces at a break, so spaces are removed from both sides before comparing. Any
// other lost or split character would make the joined text differ.
TEST(Receipt, WrappingNeverSplitsACharacterNorPassesTheWidth) {
    const QString name = QStringLiteral("得力（deli）中性笔芯 0.5mm 黑色 20支装 考试专用");
    for (int columns : {7, 10, 16, 32}) {
        const QStringList lines = wrapToWidth(name, columns);
        QString joined;
        for (const QString& line : lines) {
            EXPECT_LE(displayWidth(line), columns) << line.toStdString();
            joined += line;
        }
        QString squeezed = name;
        squeezed.remove(u' ');
        joined.remove(u' ');
        EXPECT_EQ(joined, squeezed) << columns;
    }
}

// Normal rows are 32 columns wide and the title is 16, since it prints at double size. Centering
// puts the odd column on the right: "幸福路 8 号" is 11 wide, so it gets 10 spaces before and 11
// after. The long name breaks after "黑色 ", which fills exactly 4 + 8 + 8 + 1 + 5 + 1 + 4 + 1 = 32
// columns.
TEST(Receipt, LaysOutA58mmReceiptByDisplayWidth) {
    const QStringList expected = {
        QStringLiteral("  好邻居便利店  "),
        QStringLiteral("          幸福路 8 号           "),
        QStringLiteral("      电话：0571-88886666       "),
        QStringLiteral("--------------------------------"),
        QStringLiteral("小票号：000042                  "),
        QStringLiteral("时间：2026-12-14 09:05:07       "),
        QStringLiteral("收银台：1号机                   "),
        QStringLiteral("--------------------------------"),
        QStringLiteral("商品  数量 × 单价          金额"),
        QStringLiteral("中华铅笔                        "),
        QStringLiteral("  5 × 1.50                 7.50"),
        QStringLiteral("得力（deli）中性笔芯 0.5mm 黑色 "),
        QStringLiteral("20支装 考试专用                 "),
        QStringLiteral("  1 × 10.40               10.40"),
        QStringLiteral("矿泉水                          "),
        QStringLiteral("  2 × 2.00                 4.00"),
        QStringLiteral("--------------------------------"),
        QStringLiteral("件数：8              合计：21.90"),
        QStringLiteral("--------------------------------"),
        QStringLiteral("            谢谢惠顾            "),
    };
    const QList<Row> rows = layOut(threeItems(), Paper::mm58);
    EXPECT_EQ(shown(texts(rows)), shown(expected));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows[0].title);
    // Every row is padded to the full width, including the rule lines and the wrapped name rows.
    for (const Row& row : rows) EXPECT_EQ(displayWidth(row.text), row.title ? 16 : 32) << row.text.toStdString();
}

// At 48 columns the long name measures 47, so it stays on one row with a single trailing space.
TEST(Receipt, An80mmReceiptKeepsLongNamesOnOneRow) {
    const QList<Row> rows = layOut(threeItems(), Paper::mm80);
    for (const Row& row : rows) EXPECT_EQ(displayWidth(row.text), row.title ? 24 : 48) << row.text.toStdString();
    EXPECT_TRUE(texts(rows).contains(QStringLiteral("得力（deli）中性笔芯 0.5mm 黑色 20支装 考试专用 ")))
        << shown(texts(rows));
}

// The reprint mark is centered as its own row, and it must be absent when reprint is false.
TEST(Receipt, AReprintIsMarked) {
    Receipt r = threeItems();
    r.reprint = true;
    EXPECT_TRUE(texts(layOut(r, Paper::mm58)).contains(QStringLiteral("            （补打）            ")));
    EXPECT_FALSE(texts(layOut(threeItems(), Paper::mm58)).join(QString()).contains(QStringLiteral("补打")));
}

// The cases cover the rules in turn. 7.315 rounds up to 7.32, a tiny negative shows as 0.00 rather
// than -0.00, and a large amount keeps all of its integer digits.
TEST(Receipt, MoneyHasTwoDecimalsWithHalvesAwayFromZero) {
    EXPECT_EQ(moneyText(7.5L), QStringLiteral("7.50"));
    EXPECT_EQ(moneyText(7.315L), QStringLiteral("7.32"));
    EXPECT_EQ(moneyText(-0.001L), QStringLiteral("0.00"));
    EXPECT_EQ(moneyText(123456789.125L), QStringLiteral("123456789.13"));
}

// Each int is cut to a char, so values above 0x7F such as 0xFA go in as one raw byte.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list) out += char(b);
    return out;
}

// A one-line receipt keeps the expected head short. The rule is 32 dashes because the layout is on
// 58 mm paper.
TEST(Receipt, EscPosBytesAreExact) {
    Receipt r;
    r.shopName = QStringLiteral("店");
    r.number = QStringLiteral("7");
    r.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    r.lines = {{QStringLiteral("笔"), 1, 2, 2}};
    const QList<Row> rows = layOut(r, Paper::mm58);
    const QByteArray rule(32, '-');

    // In PrintOptions the encoding comes first, then cut, then drawer, as the case names show.
    // When both are set, the drawer bytes come before the cut bytes at the end.
    struct Case {
        const char* name;
        PrintOptions options;
        QByteArray start;
        QByteArray end;
        // The title is 16 columns and the character is 2 wide, so it has 7 spaces before it. The 7
        // after are dropped, because no row is sent with trailing spaces.
        QByteArray shop;  // the title's text as sent
    } cases[] = {
        {"GB18030, cut",
         {Encoding::Gb18030, true, false},
         bytes({0x1B, '@', 0x1C, '&'}),
         bytes({0x1D, 'V', 0x42, 0x00}),
         QByteArray("       \xb5\xea")},
        {"UTF-8, drawer, no cut",
         {Encoding::Utf8, false, true},
         bytes({0x1B, '@', 0x1C, '.'}),
         bytes({0x1B, 'p', 0x00, 0x19, 0xFA, 0x1B, 'd', 0x04}),
         QByteArray("       \xe5\xba\x97")},
        {"GB18030, drawer and cut",
         {Encoding::Gb18030, true, true},
         bytes({0x1B, '@', 0x1C, '&'}),
         bytes({0x1B, 'p', 0x00, 0x19, 0xFA, 0x1D, 'V', 0x42, 0x00}),
         QByteArray("       \xb5\xea")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray out = escPos(rows, c.options);
        // The title in double size, then back to normal before the next row.
        const QByteArray head =
            c.start + bytes({0x1D, '!', 0x11}) + c.shop + '\n' + bytes({0x1D, '!', 0x00}) + rule + '\n';
        // The comparison is done in hex so that a failure shows the differing bytes.
        EXPECT_EQ(out.left(head.size()).toHex(' '), head.toHex(' '));
        EXPECT_TRUE(out.endsWith(c.end)) << out.right(12).toHex(' ').toStdString();
        // Nothing but the title switches the size, and rows carry no trailing spaces.
        EXPECT_EQ(out.count(bytes({0x1D, '!'})), 2);
        EXPECT_FALSE(out.contains(" \n"));
    }
}

// Uses 80 mm paper so each name is whole on one row. A decoder error or a lost text means some
// character did not encode.
TEST(Receipt, EveryChineseTextSurvivesGb18030) {
    const QList<Row> rows = layOut(threeItems(), Paper::mm80);
    const QByteArray out = escPos(rows, {Encoding::Gb18030, false, false});
    QStringDecoder gb18030("GB18030");
    const QString back = gb18030.decode(out);
    EXPECT_FALSE(gb18030.hasError());
    for (const char16_t* text : {u"好邻居便利店", u"得力（deli）中性笔芯", u"合计：21.90", u"谢谢惠顾"})
        EXPECT_TRUE(back.contains(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
}

// Truncating means each call replaces the last case's file at the same path.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("receipt.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// A file that does not exist yet reads as no printer rather than as a problem.
TEST(ReceiptSettings, AHandWrittenFileIsReadKeyByKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(readSettings(dir.filePath(QStringLiteral("receipt.ini"))).settings.kind, PrinterKind::None);

    // The address splits into host and port, width=80 selects 80 mm paper, and 1, 0 and yes are
    // all accepted as booleans.
    const QString path =
        writeIni(dir,
                 "[printer]\nkind=network\naddress=127.0.0.1:9101\nwidth=80\nencoding=utf-8\n"
                 "[receipt]\nauto=1\ncut=0\ndrawer=yes\ntill=1\xe5\x8f\xb7\xe6\x9c\xba\n"
                 "[shop]\nname=\xe5\xa5\xbd\xe9\x82\xbb\xe5\xb1\x85, \xe5\xba\x97\nfooter=\xe8\xb0\xa2\xe8\xb0\xa2\n");
    const SettingsRead read = readSettings(path);
    EXPECT_EQ(read.problem, QString());
    const Settings& s = read.settings;
    EXPECT_EQ(s.kind, PrinterKind::Network);
    EXPECT_EQ(s.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.port, 9101);
    EXPECT_EQ(s.paper, Paper::mm80);
    EXPECT_EQ(s.print.encoding, Encoding::Utf8);
    EXPECT_TRUE(s.autoPrint);
    EXPECT_FALSE(s.print.cut);
    EXPECT_TRUE(s.print.drawer);
    EXPECT_EQ(s.till, QStringLiteral("1号机"));
    EXPECT_EQ(s.shopName, QStringLiteral("好邻居, 店"));  // a comma is text, not a list
    EXPECT_EQ(s.footer, QStringLiteral("谢谢"));

    // What the settings window writes reads back the same.
    Settings back = s;
    // Only the kind and device change, and the network port read earlier must survive the write
    // and the re-read.
    back.kind = PrinterKind::Device;
    back.device = QStringLiteral("/dev/usb/lp0");
    ASSERT_TRUE(writeSettings(path, back));
    const SettingsRead again = readSettings(path);
    EXPECT_EQ(again.problem, QString());
    EXPECT_EQ(again.settings.kind, PrinterKind::Device);
    EXPECT_EQ(again.settings.device, QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(again.settings.shopName, QStringLiteral("好邻居, 店"));
    EXPECT_EQ(again.settings.port, 9101);
}

// Each problem message names the key and the value as read. The encoding value shows upper-cased,
// so "big5" appears as "BIG5". A network printer without an address, or a device printer without a
// device, is also reported.
TEST(ReceiptSettings, AValueTheKeyDoesNotTakeIsNamedNeverGuessed) {
    struct Case {
        const char* ini;
        const char16_t* problem;  // a part of the message
    } cases[] = {
        {"[printer]\nkind=laser\n", u"kind 的值“laser”不对"},
        {"[printer]\nkind=network\naddress=printer:http\n", u"address 的值“printer:http”不对"},
        {"[printer]\nkind=network\n", u"没有写 [printer] address"},
        {"[printer]\nkind=device\n", u"没有写 [printer] device"},
        {"[printer]\nkind=screen\nwidth=76\n", u"width 的值“76”不对"},
        {"[printer]\nkind=screen\nencoding=big5\n", u"encoding 的值“BIG5”不对"},
        {"[printer]\nkind=screen\n[receipt]\ncut=maybe\n", u"cut 的值“maybe”不对"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const SettingsRead read = readSettings(writeIni(dir, c.ini));
        EXPECT_TRUE(read.problem.contains(QString::fromUtf16(c.problem))) << read.problem.toStdString();
    }
}

}  // namespace
