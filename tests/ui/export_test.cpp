// The spreadsheet export as the user meets it, with the file read back by an
// independent reader.
#include "tests/ui/DataFixture.h"
#include "tests/ui/FileSizeLimit.h"
#include "tests/ui/SheetReader.h"

#include "datamgmt/SheetExport.h"
#include "db/schema/Schema.h"
#include "platform/Spreadsheet.h"
#include "sales/XsmxUnit.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// These are the header texts expected in the first row of each sheet, in schema order.
QStringList columnNames(std::span<const schema::Column> columns) {
    QStringList out;
    for (const schema::Column& c : columns) out << QString::fromUtf8(c.name);
    return out;
}

// The spreadsheet's number format for a day, in each locale the tests run
// under: the locale's short date, spelled as the spreadsheet spells it.
QString sheetDayFormat() {
    const struct {
        const char* locale;
        const char* format;
    } formats[] = {
        {"zh_CN", "yyyy/m/d"},   {"en_US", "m/d/yy"}, {"de_DE", "dd.mm.yy"},
        {"ru_RU", "dd.mm.yyyy"}, {"C", "yyyy-mm-dd"},  // the program's own choice where the locale names no country
    };
    // Dates follow LC_ALL, else LC_TIME, else LANG.
    QString locale = qEnvironmentVariable("LC_ALL");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LC_TIME");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LANG");
    // This drops the encoding, so "zh_CN.UTF-8" becomes "zh_CN" and "C.UTF-8" becomes "C".
    locale = locale.section(u'.', 0, 0);
    // An unset value and "POSIX" both count as the C locale.
    if (locale.isEmpty() || locale == "POSIX") locale = "C";
    for (const auto& f : formats)
        if (locale == f.locale) return f.format;
    // A locale missing from the table fails the calling test. The empty format returned then fails
    // every date comparison as well.
    ADD_FAILURE() << "no date format written down for the locale " << locale.toStdString();
    return {};
}

class Export : public DataFixture {
protected:
    // This queues the name the scripted save dialog will answer with, then clicks the main
    // window's export button. The program appends ".xls" to the name.
    void exportProducts(const QString& name) {
        user.saveAnswers.push_back(outFile(name));
        MainForm->SpeedButton4->click();
    }
};

TEST_F(Export, ProductQueryGoesOutWholeInStoreOrderWithEveryKindKept) {
    MainForm->ADOQuery1.SetRecNo(2);
    exportProducts("商品表");

    // There is exactly one box: the success notice, with no icon, owned by the main window.
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "数据导出成功！");
    EXPECT_EQ(user.messages[0].caption, "提示");
    EXPECT_EQ(user.messages[0].icon, platform::Icon::None);
    EXPECT_EQ(user.messages[0].owner, MainForm);
    EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 3);  // the last record

    const auto book = readWorkbook(outFile("商品表.xls"));
    ASSERT_EQ(book.size(), 1u);
    const Sheet& sheet = book[0];
    // The sheet holds the header plus the three records.
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.texts(0), columnNames(schema::kJxcColumns));
    // Every cell is compared as text. The null profit at index 11 reads as empty.
    EXPECT_EQ(sheet.texts(1), QStringList({"001", "=1+1", "550ml", "怡宝", "瓶", "2014-01-01 00:00:00", "12.5", "10",
                                           "125", "2", "25", "", "8", "100", "深圳水厂", "0755-1", ""}));
    // The last row is P3, so the records go out in store order.
    EXPECT_EQ(sheet.texts(3)[0], "P3");

    const auto& first = sheet.rows[1];
    EXPECT_EQ(first[0].type, "s");  // "001" keeps its zeros
    EXPECT_EQ(first[1].type, "s");  // "=1+1" is no formula
    EXPECT_EQ(first[6].type, "n");
    EXPECT_EQ(first[6].number, 12.5);
    EXPECT_EQ(first[11].type, "");  // null
    EXPECT_EQ(first[16].type, "");
    // The format is computed once and used for both the midnight date and the timed date.
    const QString day = sheetDayFormat();
    EXPECT_EQ(first[5].type, "d");
    EXPECT_EQ(first[5].format, day);  // midnight: the date alone
    const SheetCell& withTime = sheet.rows[2][5];
    EXPECT_EQ(withTime.type, "d");
    EXPECT_EQ(withTime.text, "2014-02-01 10:30:00");
    // A time of day adds " hh:mm:ss" to the day format. Under zh_CN, for example, this gives
    // "yyyy/m/d hh:mm:ss".
    EXPECT_EQ(withTime.format, day + " hh:mm:ss");
}

// The four commands, each on its own window's query.
struct CommandCase {
    // The name is the suffix gtest gives this instance.
    const char* name;
    // True runs the command on the sales detail window; false runs it on the main window.
    bool salesWindow;
    // True uses the context menu action; false uses the toolbar button.
    bool contextMenu;
};

class ExportCommand : public Export, public ::testing::WithParamInterface<CommandCase> {};

// The chosen name already ends in ".xls" and still gets ".xls" appended, so "a.xls" is written as
// "a.xls.xls".
TEST_P(ExportCommand, WritesItsWindowsQueryUnderTheChosenNameWithXlsAppended) {
    const CommandCase c = GetParam();
    user.saveAnswers.push_back(outFile("a.xls"));
    TADOQuery* query = &MainForm->ADOQuery1;
    // For the sales window, `window` is the modal window passed in by the hook.
    auto run = [&c](QWidget* window) {
        if (c.salesWindow) {
            auto* f = static_cast<TXsmxForm*>(window);
            c.contextMenu ? f->N6->trigger() : f->SpeedButton2->click();
        } else {
            c.contextMenu ? MainForm->N28->trigger() : MainForm->SpeedButton4->click();
        }
    };
    // The sales window opens modally through SpeedButton10. user.onModal runs the command while it
    // is shown.
    if (c.salesWindow) {
        query = &XsmxForm->ADOQuery1;
        user.onModal = run;
        MainForm->SpeedButton10->click();
    } else {
        run(MainForm);
    }

    // Only one save dialog was opened.
    ASSERT_EQ(user.saveStarts.size(), 1u);
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back().text, "数据导出成功！");
    // The success box belongs to whichever window ran the command.
    EXPECT_EQ(user.messages.back().owner, c.salesWindow ? static_cast<QWidget*>(XsmxForm) : MainForm);
    EXPECT_FALSE(QFile::exists(outFile("a.xls")));
    const auto book = readWorkbook(outFile("a.xls.xls"));
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].texts(0), c.salesWindow ? columnNames(schema::kXsmxColumns) : columnNames(schema::kJxcColumns));
    // The sheet has one row per record plus the header.
    EXPECT_EQ(book[0].rows.size(), size_t(query->RecordCount() + 1));
    EXPECT_EQ(query->RecNo(), query->RecordCount());
}

// Each instance is named after its name field, e.g. ".../SalesMenu".
INSTANTIATE_TEST_SUITE_P(FourCommands, ExportCommand,
                         ::testing::Values(CommandCase{"MainButton", false, false},
                                           CommandCase{"MainMenu", false, true},
                                           CommandCase{"SalesButton", true, false},
                                           CommandCase{"SalesMenu", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Export, SalesLinesKeepTheirKindsToo) {
    // The sales window's own button exports without going through the main window.
    user.saveAnswers.push_back(outFile("明细"));
    XsmxForm->SpeedButton2->click();
    const auto book = readWorkbook(outFile("明细.xls"));
    ASSERT_EQ(book.size(), 1u);
    // The sheet holds the header plus two sales lines.
    ASSERT_EQ(book[0].rows.size(), 3u);
    EXPECT_EQ(book[0].texts(1), QStringList({"001", "=1+1", "550ml", "怡宝", "瓶", "2014-03-01 00:00:00", "12.5", "2",
                                             "25", "0", "王五", "0139", "北京路1号", ""}));
    EXPECT_EQ(book[0].rows[1][11].type, "s");  // "0139"
    EXPECT_EQ(book[0].rows[1][8].type, "n");
}

TEST_F(Export, AFilteredGridExportsOnlyItsRowsAndAnEmptyOneTheHeaderAlone) {
    // Filtering on 矿泉水 leaves only P3.
    MainForm->Edit2->setText("矿泉水");
    MainForm->Button1->click();
    exportProducts("filtered");
    auto book = readWorkbook(outFile("filtered.xls"));
    ASSERT_EQ(book.size(), 1u);
    ASSERT_EQ(book[0].rows.size(), 2u);
    EXPECT_EQ(book[0].texts(1)[0], "P3");

    MainForm->Edit2->setText("没有这种商品");
    MainForm->Button1->click();
    // The second filter matches nothing, so the export can only write the header.
    ASSERT_EQ(MainForm->ADOQuery1.RecordCount(), 0);
    exportProducts("empty");
    book = readWorkbook(outFile("empty.xls"));
    ASSERT_EQ(book.size(), 1u);
    ASSERT_EQ(book[0].rows.size(), 1u);
    EXPECT_EQ(book[0].texts(0), columnNames(schema::kJxcColumns));
    // Both exports, the filtered one and the empty one, were reported as successes.
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[1].text, "数据导出成功！");
}

TEST_F(Export, ACancelledDialogDoesNothing) {
    // No answer is queued, so the dialog opens once and gives no file. Nothing may happen: no box,
    // no file, and the cursor stays on record 2.
    MainForm->ADOQuery1.SetRecNo(2);
    MainForm->SpeedButton4->click();
    EXPECT_EQ(user.saveStarts.size(), 1u);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 2);
    EXPECT_TRUE(entries(out.path()).isEmpty());
}

TEST_F(Export, ASecondExportToTheSameNameWritesTheSameRowsAgain) {
    // The first workbook is read into memory before the second export overwrites the file.
    exportProducts("twice");
    const auto first = readWorkbook(outFile("twice.xls"));
    exportProducts("twice");
    ASSERT_EQ(user.saveStarts.size(), 2u);
    EXPECT_EQ(user.saveStarts[1], outFile("twice"));  // the dialog starts with the last name
    const auto second = readWorkbook(outFile("twice.xls"));
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(second[0].rows.size(), first[0].rows.size());
    for (size_t r = 0; r < first[0].rows.size(); ++r) EXPECT_EQ(second[0].texts(r), first[0].texts(r));
    // Only the final file remains: no temporary and no second copy.
    EXPECT_EQ(entries(out.path()), QStringList({"twice.xls"}));
}

TEST_F(Export, RecordsBeyondOneWorksheetGoOnInFurtherWorksheetsEachWithTheHeader) {
    // Three rows to a sheet stand in for the spreadsheet's 1,048,576.
    writeSpreadsheet(MainForm->ADOQuery1, outFile("sheets.xlsx"), 3);
    const auto book = readWorkbook(outFile("sheets.xlsx"));
    ASSERT_EQ(book.size(), 2u);
    const QStringList header = columnNames(schema::kJxcColumns);
    ASSERT_EQ(book[0].rows.size(), 3u);
    ASSERT_EQ(book[1].rows.size(), 2u);
    EXPECT_EQ(book[0].texts(0), header);
    EXPECT_EQ(book[1].texts(0), header);
    EXPECT_EQ(book[0].texts(1)[0], "001");
    EXPECT_EQ(book[0].texts(2)[0], "P2");
    EXPECT_EQ(book[1].texts(1)[0], "P3");
    EXPECT_EQ(platform::SpreadsheetWriter::kRowsPerSheet, 1048576);
}

// A file that cannot be written: the general error box says why, nothing
// lies under the chosen name, and no success is reported.
struct FailureCase {
    const char* name;
    const char* chosen;  // in the user's folder
    // This text must appear in the error box.
    const char* reason;
    rlim_t sizeLimit;  // 0: none
};

class ExportFailure : public Export, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportFailure, ShowsTheErrorAndLeavesNoFile) {
    const FailureCase c = GetParam();
    // This file serves as the "folder" in the FolderThatIsAFile case. It is written before
    // `before` is taken, so it belongs to the expected listing.
    write(outFile("plain.txt"), "not a folder");
    const QStringList before = entries(out.path());
    // The store file's bytes are checked afterwards, so a failed export must leave the store
    // untouched.
    const QByteArray storeBefore = bytes(store->path());
    MainForm->ADOQuery1.SetRecNo(2);
    user.saveAnswers.push_back(outFile(QString::fromUtf8(c.chosen)));
    {
        // The size limit lasts only for the inner block, which ends before the checks read any
        // files. A case with 0 runs with no limit.
        std::optional<FileSizeLimit> full;
        if (c.sizeLimit) full.emplace(c.sizeLimit);
        MainForm->SpeedButton4->click();
    }
    ASSERT_EQ(user.messages.size(), 1u);
    const platform::MessageRecord& box = user.messages[0];
    EXPECT_EQ(box.icon, platform::Icon::Stop);
    EXPECT_EQ(box.caption, platform::applicationTitle());
    // The box names the full path that was tried, with ".xls" appended.
    EXPECT_TRUE(box.text.contains(outFile(QString::fromUtf8(c.chosen)) + ".xls")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.reason))) << box.text.toStdString();
    EXPECT_EQ(entries(out.path()), before);
    EXPECT_EQ(bytes(store->path()), storeBefore);
    // Unlike a successful export, a failed one leaves the cursor where it was.
    EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 2);
}

// FullDisk caps the file size at 2048 bytes, which is too small for the workbook, and expects the
// disk-full reason.
INSTANTIATE_TEST_SUITE_P(BadPlaces, ExportFailure,
                         ::testing::Values(FailureCase{"FolderThatDoesNotExist", "missing/商品表", "文件夹不存在", 0},
                                           FailureCase{"FolderThatIsAFile", "plain.txt/商品表", "文件夹不存在", 0},
                                           FailureCase{"FullDisk", "商品表", "磁盘空间不足", 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each pair maps a regional pattern to a spreadsheet format. Month letters become lowercase (M to
// m), and quoted text becomes backslash-escaped characters, e.g. 'de' becomes \d\e.
TEST(SpreadsheetDateFormat, FollowsTheRegionalShortDateWithOtherLettersLiteral) {
    const struct {
        const char* regional;
        const char* sheet;
    } cases[] = {
        {"yyyy/M/d", "yyyy/m/d"},         {"dd.MM.yy", "dd.mm.yy"},     {"M/d/yy", "m/d/yy"},
        {"d MMM yyyy", "d mmm yyyy"},     {"yyyy-MM-dd", "yyyy-mm-dd"}, {"yyyy'年'M'月'd'日'", "yyyy\\年m\\月d\\日"},
        {"d 'de' MMMM", "d \\d\\e mmmm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::spreadsheetDateFormat(QString::fromUtf8(c.regional)), QString::fromUtf8(c.sheet))
            << c.regional;
}

}  // namespace
