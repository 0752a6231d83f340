// jxcdb import: a sheet's products into the books at a file or a link's
// server, all of them or none; refused rows are listed with their reasons.
#include "TestStore.h"
#include "tests/ToolRun.h"

#include <QFile>

namespace {

// Each test gets a fresh TestStore folder. The tool runs there, so sheets written by the test and
// relative names such as "missing.csv" are found beside the books.
class ImportTool : public ::testing::Test {
protected:
    ToolRun run(const QStringList& args) const { return runTool(tool, args, store.folder()); }
    // Writes the bytes unchanged, so each test picks the sheet's encoding and line endings itself.
    // If the file cannot be opened, the test fails but the path is still returned.
    QString sheet(const char* name, const QByteArray& bytes) const {
        const QString path = QDir(store.folder()).filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Counts the jxc rows after each run, which shows whether an import wrote anything.
    QString products() const { return store.scalar(QStringLiteral("SELECT count(*) FROM jxc")); }

    // Empty when JXCDB is unset; the first test asserts this before it runs the tool.
    const QString tool = QString::fromLocal8Bit(qgetenv("JXCDB"));
    TestStore store;
};

// GB18030, as a Chinese spreadsheet program saves CSV: 商品编号,商品名称,进货单价,进货数量
const QByteArray kGb18030Header =
    QByteArray::fromHex("c9ccc6b7b1e0bac52cc9ccc6b7c3fbb3c62cbdf8bbf5b5a5bcdb2cbdf8bbf5cafdc1bf");

TEST_F(ImportTool, AGoodSheetGoesInAndTheToolSaysHowMany) {
    ASSERT_FALSE(tool.isEmpty());
    const QString csv =
        sheet("进货.csv", kGb18030Header + "\r\nK1," + QByteArray::fromHex("c8fd") + ",2.5,4\r\nK2,,1,1\r\n");
    const ToolRun r = run({QStringLiteral("import"), store.path(), csv});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已导入 2 个商品到“"))) << r.out.toStdString();
    EXPECT_EQ(products(), "2");
    // 进货金额 is 进货单价 times 进货数量 (2.5 × 4 = 10.0), and 库存数量 starts at the purchased 4.
    EXPECT_EQ(store.scalar(QStringLiteral(
                  "SELECT 商品名称 || ',' || 进货金额 || ',' || 库存数量 FROM jxc WHERE 商品编号 = 'K1'")),
              "三,10.0,4.0");
}

TEST_F(ImportTool, RefusedRowsWriteNothingUnlessTheRestAreAskedFor) {
    const QString csv = sheet("bad.csv",
                              "商品编号,进货单价,进货数量,销售数量\n"
                              "K1,1,1,0\n"
                              "K2,1,-1,0\n"
                              "K3,1,1,5\n"
                              "K1,2,2,0\n");
    const ToolRun refused = run({QStringLiteral("import"), store.path(), csv});
    EXPECT_EQ(refused.code, 1);
    // One refused row keeps every row out, the good K1 included.
    EXPECT_EQ(products(), "0");
    for (const char* line :
         {"第 3 行：进货数量“-1”是负数", "第 4 行：销售数量是“5”", "第 5 行：商品编号“K1”与第 2 行重复",
          "没有导入：有 3 行不能导入（加 --skip-bad 只导入其余的 1 行）"})
        EXPECT_TRUE(refused.err.contains(QString::fromUtf8(line))) << line << "\n" << refused.err.toStdString();

    const ToolRun skipped = run({QStringLiteral("import"), QStringLiteral("--skip-bad"), store.path(), csv});
    EXPECT_EQ(skipped.code, 0) << skipped.err.toStdString();
    EXPECT_TRUE(skipped.out.contains(QStringLiteral("跳过了不能导入的 3 行"))) << skipped.out.toStdString();
    EXPECT_EQ(products(), "1");

    // Again: the code is in the books now, and goes in as a new purchase row.
    const ToolRun again = run({QStringLiteral("import"), store.path(), csv, QStringLiteral("--skip-bad")});
    // The repeated K1 is still refused within the sheet, and the K1 already in the books is added
    // again as a purchase. The option works after the file name too.
    EXPECT_TRUE(again.out.contains(QStringLiteral("其中 1 个的商品编号原已有"))) << again.out.toStdString();
    EXPECT_EQ(products(), "2");
}

TEST_F(ImportTool, ASepLineAndRecordsOverSeveralLinesAreCountedAsTheSheetShowsThem) {
    // Excel's "sep=" line names the separator; a note over two lines is one row.
    const QString csv = sheet("sep.csv",
                              "sep=;\r\n商品编号;进货单价;进货数量;备注\r\n"
                              "001;1,5;2;\"第一行\r\n第二行\"\r\n"
                              "002;1.5;2;\r\n");
    const ToolRun refused = run({QStringLiteral("import"), store.path(), csv});
    EXPECT_EQ(refused.code, 1);
    // The decimal comma makes "1,5" no number, even though ';' separates the columns.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("第 2 行：进货单价“1,5”不是数字"))) << refused.err.toStdString();
    EXPECT_EQ(products(), "0");
    const ToolRun skipped = run({QStringLiteral("import"), QStringLiteral("--skip-bad"), store.path(), csv});
    EXPECT_EQ(skipped.code, 0) << skipped.err.toStdString();
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 商品编号 || ',' || 进货金额 FROM jxc")), "002,3.0");
}

TEST_F(ImportTool, BadFilesAndBadUseAreToldAndChangeNothing) {
    const QString good = sheet("good.csv", "商品编号\nK1\n");
    // Usage mistakes exit with 2 and file problems with 1. The `says` text is what stderr must
    // contain; empty means only the code is checked.
    const struct {
        const char* name;
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {"no sheet named", {QStringLiteral("import"), store.path()}, 2, "import 需要数据库和表格文件的文件名"},
        {"an unknown option",
         {QStringLiteral("import"), store.path(), good, QStringLiteral("--all")},
         2,
         "未知的选项 --all"},
        {"an empty file", {QStringLiteral("import"), store.path(), sheet("empty.csv", "")}, 1, "文件是空的"},
        {"no known column", {QStringLiteral("import"), store.path(), sheet("h.csv", "条码\n1\n")}, 1, "没有认得的列"},
        {"no such sheet", {QStringLiteral("import"), store.path(), QStringLiteral("missing.csv")}, 1, "missing.csv"},
        {"books that are not", {QStringLiteral("import"), good, good}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // No failing run reports anything on stdout.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Good.csv is named in several cases, but its K1 is never written.
    EXPECT_EQ(products(), "0");
}

}  // namespace
