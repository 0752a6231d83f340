// The product summary window: layout, fitted columns, footers, re-reading at
// every showing and Ctrl+Delete. Its yellow rows are in stock_alarm_test.
#include "tests/ui/AppFixture.h"

#include "platform/DBGridEh.h"
#include "platform/GridHeader.h"
#include "platform/StatusBar.h"
#include "reports/SphzUnit.h"

#include <QKeyEvent>
#include <QTableView>
#include <QToolButton>

namespace {

// Two products give the footers their worked numbers: 进货数量 10+3 = 13, 进货金额 12.5+36 = 48.5, and
// 销售金额 and 销售利润 both 1000.1234+234.4444 = 1234.5678.
const char* kProducts =
    "insert into jxc (商品编号,商品名称,商品规格,商品型号,单位,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,"
    "销售利润,库存数量,库存金额,供货厂商,供货电话,备注) values "
    "('P1','矿泉水','550ml','怡宝','瓶','2014-01-01 00:00:00',1.25,10,12.5,2,1000.1234,1000.1234,8,10,'深圳','0755',''),"
    "('P2','方便面','5连包','康师傅','袋','2014-01-31 00:00:00',12,3,36,1,234.4444,234.4444,2,24,'天津','022','')";

// Each test starts with jxc holding only P1 and P2, put there by fillStore.
class Summary : public AppFixture {
protected:
    void fillStore() override { store->exec(QString::fromUtf8(kProducts)); }

    TSphzForm& summary() { return *SphzForm; }
    DBGridEh& grid() { return *SphzForm->DBGridEh1; }
    // Shows the summary from the main window; `act` looks at it meanwhile.
    void show(const std::function<void()>& act) {
        // runs and act are captured by reference, so the hook is cleared right after the click. A
        // modal opened later in the test would otherwise call into this finished frame. Any other
        // modal window is ignored, and runs must end at exactly 1.
        int runs = 0;
        user.onModal = [&runs, &act](QWidget* w) {
            if (w != SphzForm) return;
            ++runs;
            // Pending events are handled first, so the grid has its final size and fitted column
            // widths before act measures them.
            QApplication::processEvents();
            act();
        };
        MainForm->SpeedButton11->click();
        user.onModal = nullptr;
        EXPECT_EQ(runs, 1) << "the summary was to open once";
    }
    // Adds up every column's width, so a test can compare the total with the viewport width.
    int widthSum() {
        int total = 0;
        for (int c = 0; c < int(grid().columns().size()); ++c) total += grid().columnWidth(c);
        return total;
    }
    QStringList fields() {
        QStringList out;
        for (const GridColumn& c : grid().columns()) out << c.field;
        return out;
    }
    QStringList footers() {
        QStringList out;
        for (int c = 0; c < int(grid().columns().size()); ++c) out << grid().footerText(c);
        return out;
    }
    // The key goes straight to the grid's view, where a user's Ctrl+Delete would land.
    void ctrlDelete() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
        QApplication::sendEvent(grid().view(), &press);
    }
};

class EmptySummary : public Summary {
protected:
    // Nothing is inserted, so jxc stays empty and every summed footer must read 0.
    void fillStore() override {}
};

TEST_F(Summary, WindowIsAFixedDialogWithTheGridOverTheStatusBar) {
    TSphzForm& f = summary();
    EXPECT_EQ(f.windowTitle(), "商品汇总");
    EXPECT_EQ(f.size(), QSize(1004, 596));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(f.Panel1->geometry(), QRect(0, 0, 1004, 574));
    EXPECT_EQ(f.DBGridEh1->parentWidget(), f.Panel1);
    EXPECT_EQ(f.DBGridEh1->geometry(), QRect(0, 0, 1004, 574));
    EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, 574, 1004, 22));
    EXPECT_EQ(f.StatusBar1->panelCount(), 0);
}

TEST_F(Summary, ThirteenColumnsOfFiguresFillTheGridsWidthExactlyAndFollowItsSize) {
    EXPECT_EQ(fields(), QStringList({"商品编号", "商品名称", "商品规格", "商品型号", "单位", "进货单价", "进货数量",
                                     "进货金额", "销售数量", "销售金额", "销售利润", "库存数量", "库存金额"}));
    EXPECT_EQ(grid().columns()[5].title, "进货|单价");
    EXPECT_EQ(grid().columns()[10].title, "销售|利润");
    // The four upper spans tile all 13 columns: they start at 0, 5, 8 and 11 and cover 5+3+3+2
    // columns.
    std::vector<grid::UpperSpan> spans = grid().titleHeader()->spans();
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0], (grid::UpperSpan{0, 5, "商品", false}));
    EXPECT_EQ(spans[1], (grid::UpperSpan{5, 3, "进货", false}));
    EXPECT_EQ(spans[2], (grid::UpperSpan{8, 3, "销售", false}));
    EXPECT_EQ(spans[3], (grid::UpperSpan{11, 2, "库存", false}));
    show([&] {
        const int viewport = grid().view()->viewport()->width();
        EXPECT_GT(viewport, 900);
        EXPECT_EQ(widthSum(), viewport);
        // Proportions of the set widths: 名称 80 against 编号 50.
        EXPECT_NEAR(double(grid().columnWidth(1)) / grid().columnWidth(0), 80.0 / 50.0, 0.05);
        EXPECT_EQ(grid().cellText(0, 5), "1.25");
        // Shrinking the grid makes the columns fit again, and their sum must match the new,
        // narrower viewport.
        grid().resize(700, 400);
        QApplication::processEvents();
        EXPECT_EQ(widthSum(), grid().view()->viewport()->width());
    });
}

TEST_F(Summary, ProfitFooterIsTheGeneralNumberTextAndTheOthersTwoDecimals) {
    show([&] {
        const QStringList f = footers();
        EXPECT_EQ(f[0], "合计");
        // Two decimals round 1234.5678 to 1234.57, while the profit footer keeps every digit.
        EXPECT_EQ(f[9], "1234.57");     // 销售金额
        EXPECT_EQ(f[10], "1234.5678");  // 销售利润
        EXPECT_EQ(f[6], "13");          // 进货数量
        EXPECT_EQ(f[7], "48.5");        // 进货金额
        EXPECT_EQ(f[5], "");            // 进货单价 has no sum
    });
}

TEST_F(EmptySummary, AnEmptyProductTableShowsNoRowsAndZeroSums) {
    show([&] {
        EXPECT_EQ(summary().ADOQuery1.RecordCount(), 0);
        EXPECT_EQ(footers(), QStringList({"合计", "", "", "", "", "", "0", "0", "0", "0", "0", "0", "0"}));
    });
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(Summary, EveryShowingRereadsTheStoreAndTheThreshold) {
    show([] {});
    // Changed through the main window while the summary is hidden.
    TADOQuery& products = MainForm->ADOQuery1;
    products.First();
    products.Edit();
    products.FieldByName("库存数量").SetAsString("1");
    products.Post();
    products.Append();
    products.FieldByName("商品编号").SetAsString("P3");
    products.Post();
    store->exec("update kcbj set 库存报警数=2");
    // The summary reads the store only when it is shown, so its query still holds the two rows it
    // read last time.
    EXPECT_EQ(summary().ADOQuery1.RecordCount(), 2);  // the last showing's rows until shown again
    show([&] {
        EXPECT_EQ(summary().ADOQuery1.RecordCount(), 3);
        EXPECT_EQ(grid().cellText(0, 11), "1");
        EXPECT_EQ(grid().cellText(2, 0), "P3");
        EXPECT_EQ(grid().cellBackground(1, 0), DBGridEh::evenRowColor());
        // After these changes P1's stock is 1 and the threshold is 2. Last() moves the current
        // record to P3, off row 0.
        summary().ADOQuery1.Last();
        EXPECT_EQ(grid().cellBackground(0, 12), QColor(255, 255, 0));
    });
}

TEST_F(Summary, CtrlDeleteAsksTheGridsQuestionAndDeletesOnlyOnOK) {
    show([&] {
        // The answers are used in order. Cancel on the first Ctrl+Delete leaves both rows, and OK
        // on the second deletes the current row, P1, leaving only P2.
        user.answers = {platform::Answer::Cancel, platform::Answer::OK};
        ctrlDelete();
        EXPECT_EQ(store->scalar("select count(*) from jxc"), "2");
        ctrlDelete();
    });
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0].text, "Delete record?");
    EXPECT_EQ(user.messages[0].caption, "Confirm");
    EXPECT_EQ(user.messages[0].icon, platform::Icon::Question);
    EXPECT_EQ(store->scalar("select group_concat(商品编号) from jxc"), "P2");
}

}  // namespace
