// 数据导入 from the main window: the file dialog, the preview, and a write
// of all the rows shown or none, as the shop owner goes through it.
#include "tests/ui/AppFixture.h"

#include "datamgmt/SjdrUnit.h"
#include "platform/DBGridEh.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// The two starting products; A1's remark holds quotes and a comma, so the export round trip must
// keep it as one field, and their purchase amounts 60 and 6 are the base of the later footer sum.
const char* kProducts =
    "insert into jxc (商品编号,商品名称,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,库存数量,库存金额,备注) "
    "values ('A1','螺丝','2014-01-02 00:00:00',6,10,60,0,0,10,60,'带“引号”, 和逗号'),"
    "('B2','垫片','2014-01-03 00:00:00',1.5,4,6,0,0,4,6,'')";

// Each test starts from these two rows, writes its sheet files into the store's folder and plays
// the user through the scripted answers of `user`.
class Import : public AppFixture {
protected:
    void fillStore() override { store->exec(QString::fromUtf8(kProducts)); }

    // The QFile closes when it leaves scope, so the bytes are on disk before the import opens the
    // returned path.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(store->folder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // 数据导入 on `path`; `act` plays the user in the preview, if it shows.
    void importFile(const QString& path, const std::function<void(TSjdrForm&)>& act) {
        // The queued path answers the next open-file dialog; `previews` is reset so each call
        // counts only its own preview.
        user.openAnswers.push_back(path);
        previews = 0;
        // Any modal window the import shows must be the preview: another window fails the ASSERT
        // before `act` runs.
        user.onModal = [&](QWidget* w) {
            auto* preview = qobject_cast<TSjdrForm*>(w);
            ASSERT_NE(preview, nullptr);
            ++previews;
            act(*preview);
        };
        // Triggering 数据导入 runs the whole flow before returning: the file dialog, the preview with
        // `act`, and the closing messages.
        MainForm->N29->trigger();
    }

    QString products() const { return store->scalar(QStringLiteral("SELECT count(*) FROM jxc")); }
    // Empty when nothing was said yet, so a check on it fails instead of reading past the end.
    QString lastMessage() const { return user.messages.empty() ? QString() : user.messages.back().text; }

    int previews = 0;
};

// C3 is new and A1 already exists, so the preview flags one duplicate code; 条码 is no column it
// reads and is reported as unused.
const QByteArray kGood =
    "商品编号,商品名称,进货单价,进货数量,条码\r\n"
    "C3,胶水,3,2,690001\r\n"
    "A1,螺丝,6.5,1,690002\r\n";

TEST_F(Import, TheMenuItemEndsTheDataMenu) {
    const QList<QAction*> items = MainForm->PopupMenu3->actions();
    // The data menu holds exactly three items, with 数据导入 last.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2], MainForm->N29);
    EXPECT_EQ(MainForm->N29->text(), "数据导入");
}

TEST_F(Import, ThePreviewShowsWhatComesInAndImportWritesItAll) {
    const QString path = file("进货单.csv", kGood);
    importFile(path, [&](TSjdrForm& f) {
        EXPECT_EQ(f.windowTitle(), "数据导入");
        EXPECT_TRUE(f.Label3->text().contains("进货单.csv"));
        EXPECT_TRUE(f.Label4->text().startsWith("可导入 2 个商品（其中 1 个的商品编号已有"))
            << f.Label4->text().toStdString();
        EXPECT_TRUE(f.Label5->text().contains("没有用到的列：条码")) << f.Label5->text().toStdString();
        EXPECT_EQ(f.DBGrid1->model()->rowCount(), 2);
        EXPECT_EQ(f.DBGrid2->model()->rowCount(), 0);
        EXPECT_EQ(f.DBGrid1->model()->index(1, 1).data().toString(), "A1");
        // Column 0 is the row number in the sheet: the header is row 1, so A1 on the third line is
        // row 3.
        EXPECT_EQ(f.DBGrid1->model()->index(1, 0).data().toString(), "3");  // the sheet's row
        EXPECT_TRUE(f.DBGrid1->model()->index(1, 15).data().toString().contains("编号已有"));
        // Nothing is written before 导入.
        EXPECT_EQ(products(), "2");
        f.SpeedButton1->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(user.openFilters.size(), 1u);
    // The program's own export is saved as .xls: the dialog offers it by name.
    EXPECT_TRUE(user.openFilters[0].startsWith("表格文件 (*.xlsx *.xls *.csv);;")) << user.openFilters[0].toStdString();
    EXPECT_TRUE(user.openFilters[0].contains("本程序数据导出的表格 (*.xls)")) << user.openFilters[0].toStdString();
    EXPECT_EQ(lastMessage(), "数据导入成功！共导入 2 个商品。");
    EXPECT_EQ(products(), "4");
    // The main grid reads the books again and shows the new rows with their sums.
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 4);
    // 60 and 6 from the starting rows, plus C3 at 3 × 2 = 6 and A1 at 6.5 × 1 = 6.5, give 78.5:
    // the amounts of imported rows are worked out from price and quantity.
    EXPECT_EQ(MainForm->DBGridEh1->footerText(8), "78.5");  // 进货金额: 60 + 6 + 6 + 6.5
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT 进货金额 || ',' || 库存数量 FROM jxc WHERE 商品编号 = 'C3'")),
              "6.0,2.0");
}

TEST_F(Import, RefusedRowsAreListedAndTheRestGoInOnlyWhenTheUserAgrees) {
    // A semicolon-separated sheet: D4's price "2,5" has a comma for a point and the last line has
    // no code, so both are refused and only E5 can go in; D4 is listed as sheet row 2.
    const QString path = file("bad.csv",
                              "商品编号;进货单价;进货数量\n"
                              "D4;2,5;1\n"
                              "E5;2.5;1\n"
                              ";1;1\n");
    // Cancel first leaves the books at 2 products; OK then writes E5 alone, giving 3.
    for (const platform::Answer answer : {platform::Answer::Cancel, platform::Answer::OK}) {
        SCOPED_TRACE(answer == platform::Answer::OK ? "OK" : "Cancel");
        user.answers.push_back(answer);
        importFile(path, [&](TSjdrForm& f) {
            EXPECT_TRUE(f.Label4->text().contains("2 行不能导入")) << f.Label4->text().toStdString();
            ASSERT_EQ(f.DBGrid2->model()->rowCount(), 2);
            EXPECT_EQ(f.DBGrid2->model()->index(0, 0).data().toString(), "2");
            EXPECT_TRUE(f.DBGrid2->model()->index(0, 1).data().toString().contains("小数点请用“.”"));
            EXPECT_EQ(f.DBGrid2->model()->index(1, 1).data().toString(), "没有商品编号");
            f.SpeedButton1->click();
        });
        // On OK the success message follows the question, so the question is second to last; on
        // Cancel it is the last message.
        EXPECT_EQ(user.messages.at(user.messages.size() - (answer == platform::Answer::OK ? 2 : 1)).text,
                  "有 2 行不能导入。只导入其余的 1 个商品？");
        EXPECT_EQ(products(), answer == platform::Answer::OK ? "3" : "2");
    }
}

TEST_F(Import, ACancelWhileWritingLeavesTheBooksAsTheyWere) {
    const QString path = file("good.csv", kGood);
    importFile(path, [&](TSjdrForm& f) {
        // A cancel at 0.0 stops the write at its first step; it is reset at once so later progress
        // in the test is not cancelled.
        user.cancelAt = 0.0;
        f.SpeedButton1->click();
        user.cancelAt.reset();
        EXPECT_EQ(lastMessage(), "已取消导入，什么也没有写入！");
        // The preview stays, to be imported again or left.
        EXPECT_TRUE(f.isVisible());
        f.SpeedButton2->click();
    });
    EXPECT_EQ(products(), "2");
    ASSERT_FALSE(user.progressSteps.empty());
    EXPECT_TRUE(user.progressSteps.back().first.contains("正在导入 2 个商品"));
}

TEST_F(Import, AFileThatIsNoSheetIsSaidSoAndNothingShows) {
    // An empty file, PNG bytes under an .xlsx name, and a header with no known column: each is
    // refused before any preview, with a 提示 message naming the reason.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty.csv", "", "文件是空的"},
        {"picture.xlsx", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "不能导入"},
        {"header.csv", "条码,品名\n1,2\n", "没有认得的列"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        importFile(file(QString::fromUtf8(c.name), c.bytes), [](TSjdrForm&) {});
        EXPECT_EQ(previews, 0);
        EXPECT_TRUE(lastMessage().startsWith("不能导入“")) << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().contains(QString::fromUtf8(c.says))) << lastMessage().toStdString();
        EXPECT_EQ(user.messages.back().caption, "提示");
        EXPECT_EQ(products(), "2");
    }
}

// SpeedButton4 exports to 商品表, saved as 商品表.xls; importing it adds both products again, so the
// table ends with the two starting rows repeated in rowid order, the quoted remark and the
// worked-out amounts intact.
TEST_F(Import, TheProgramsOwnExportComesBackIn) {
    user.saveAnswers.push_back(QDir(store->folder()).filePath("商品表"));
    MainForm->SpeedButton4->click();
    ASSERT_EQ(lastMessage(), "数据导出成功！");
    importFile(QDir(store->folder()).filePath("商品表.xls"), [&](TSjdrForm& f) {
        EXPECT_EQ(f.DBGrid2->model()->rowCount(), 0);
        EXPECT_TRUE(f.Label5->text().contains("由程序计算、不读取的列：进货金额、库存数量、库存金额"))
            << f.Label5->text().toStdString();
        f.SpeedButton1->click();
    });
    EXPECT_EQ(lastMessage(), "数据导入成功！共导入 2 个商品。");
    EXPECT_EQ(
        store->scalar(QStringLiteral("SELECT group_concat(x, '|') FROM (SELECT 商品编号 || ',' || 商品名称 || ',' || "
                                     "进货日期 || ',' || 进货金额 || ',' || 备注 AS x FROM jxc ORDER BY rowid)")),
        "A1,螺丝,2014-01-02 00:00:00,60.0,带“引号”, 和逗号|B2,垫片,2014-01-03 00:00:00,6.0,|"
        "A1,螺丝,2014-01-02 00:00:00,60.0,带“引号”, 和逗号|B2,垫片,2014-01-03 00:00:00,6.0,");
}

}  // namespace
