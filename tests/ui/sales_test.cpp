// Selling, correcting, searching and deleting sales lines, as the user does
// it: the sale window opened from the main window, the sales detail window
// with its grid, lookup, searches and deletion, and the correction.
#include "tests/ui/AppFixture.h"
#include "tests/engine/LocalTimeZone.h"
#include "tests/engine/ShortDateText.h"

#include "core/Errors.h"
#include "db/access/Reconnect.h"
#include "db/sqlite/Sqlite.h"
#include "platform/DBGridEh.h"
#include "platform/StatusBar.h"
#include "purchasing/XzspUnit.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <csignal>

namespace {

// Store order puts product 10 before product 1 on purpose: a lookup by
// containment would take 10 for the lines of 1.
const char* kProducts =
    "insert into jxc (商品编号,商品名称,商品规格,商品型号,单位,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,"
    "销售利润,库存数量,库存金额,供货厂商,供货电话,备注) values "
    "('10','纯净水','550ml','怡宝','瓶','2014-01-01 00:00:00',2,20,40,0,0,null,20,40,'','',''),"
    "('A1','螺丝','M6','不锈钢','个','2014-01-02 00:00:00',6,10,60,5,50,20,5,30,'','',''),"
    "('1','垫片','M6','','个','2014-01-03 00:00:00',1.5,5.25,7.875,1.25,2.5,0.625,4,6,'','',''),"
    "('21','胶水','50g','','支','2014-01-04 00:00:00',3,11.25,33.75,2.25,4.5,-2.25,9,27,'','',''),"
    "('Q\"1''','引号','','','个','2014-01-05 00:00:00',2,4,8,1,3,1,3,6,'','',''),"
    "('21','胶水','100g','','支','2014-01-06 00:00:00',4,1,4,0,0,null,1,4,'','','')";

const char* kLines =
    "insert into xsmx (商品编号,商品名称,商品规格,商品型号,单位,销售日期,销售单价,销售数量,销售金额,销售利润,"
    "客户姓名,联系电话,详细地址,备注) values "
    "('A1','螺丝','M6','不锈钢','个','2014-03-01 00:00:00',10,5,50,20,'王五','139','北京路1号','老客户'),"
    "('1','垫片','M6','','个','2014-03-02 00:00:00',2,1.25,2.5,0.625,'李四','','',''),"
    "('21','胶水','50g','','支','2014-03-31 00:00:00',2,2.25,4.5,-2.25,'李四','','',''),"
    "('GONE','已删除','','','个','2014-04-01 00:00:00',1,1,1,0,'赵六','','',''),"
    "('Q\"1''','引号','','','个','2014-04-02 00:00:00',3,1,3,1,'','','','')";

enum Line { LineA1, Line1, Line21, LineGone, LineQuote };

// The day the clocks of the sale and sales detail windows are pinned to.
const QDate kToday(2015, 6, 30);

// --- input as the window system delivers it ---------------------------------

void type(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
        int code = c.toUpper().unicode();
        if (c == u'\b') code = Qt::Key_Backspace;
        else if (c == u'.') code = Qt::Key_Period;
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Empties a field the way a user does: select everything, Backspace.
void retype(QLineEdit* e, const QString& keys) {
    e->selectAll();
    type(e, QStringLiteral("\b") + keys);
}

void click(QWidget* w, QPoint pos) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

class Sales : public AppFixture {
protected:
    void fillStore() override {
        store->exec(QString::fromUtf8(kProducts));
        store->exec(QString::fromUtf8(kLines));
    }
    void SetUp() override {
        AppFixture::SetUp();
        XsspForm->today = [] { return kToday; };
        XsmxForm->today = [] { return kToday; };
    }
    void TearDown() override {
        Store::setWriteHook(nullptr);
        AppFixture::TearDown();
    }

    TXsspForm& sale() { return *XsspForm; }
    TXsmxForm& detail() { return *XsmxForm; }

    // Puts the main grid's cursor on the product row `row` (0-based).
    void pickProduct(int row) { MainForm->ADOQuery1.SetRecNo(row + 1); }

    // Opens the sale window on the current product; `act` plays the user while it is shown.
    void sell(const std::function<void()>& act) {
        whileSaleWindowOpen([] { MainForm->SpeedButton9->click(); }, act);
    }
    // Runs `command`, which is to show the sale window once, and `act` while it is shown.
    void whileSaleWindowOpen(const std::function<void()>& command, const std::function<void()>& act) {
        int runs = 0;
        user.onModal = [&runs, &act](QWidget* w) {
            if (w != XsspForm) return;
            ++runs;
            act();
        };
        command();
        user.onModal = nullptr;
        EXPECT_EQ(runs, 1) << "the sale window was to open once";
    }

    // The detail window on screen, its grid laid out for mouse clicks.
    void showDetail() {
        detail().show();
        QApplication::processEvents();
    }
    void clickLine(int row) {
        QTableView* view = detail().DBGridEh1->view();
        click(view->viewport(), view->visualRect(view->model()->index(row, 1)).center());
    }
    // Clicks the line, then 修改, with `act` playing the user in the sale window.
    void correct(int row, const std::function<void()>& act) {
        showDetail();
        clickLine(row);
        whileSaleWindowOpen([this] { detail().SpeedButton4->click(); }, act);
    }

    QString productField(const char* code, const char* field, int nth = 0) const {
        return store->scalar(QStringLiteral("select %1 from jxc where 商品编号='%2' order by rowid limit 1 offset %3")
                                 .arg(QString::fromUtf8(field), QString::fromUtf8(code))
                                 .arg(nth));
    }
    QString lineField(int rowid, const char* field) const {
        return store->scalar(
            QStringLiteral("select %1 from xsmx where rowid=%2").arg(QString::fromUtf8(field)).arg(rowid));
    }
    QString lineCount() const { return store->scalar("select count(*) from xsmx"); }
    QString current(TADOQuery& q, const char* field) { return q.FieldByName(QString::fromUtf8(field)).AsString(); }
    QStringList detailColumn(const char* field) {
        QStringList out;
        TADOQuery& q = detail().ADOQuery1;
        const int col = q.fieldIndex(QString::fromUtf8(field));
        for (int r = 0; r < q.RecordCount(); ++r) out << q.cellText(r, col);
        return out;
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& m : user.messages) out << m.text;
        return out;
    }
};

class NoProducts : public AppFixture {};

// --- the sale window ---------------------------------------------------------

TEST_F(Sales, SaleWindowIsLaidOutWithItsDiscountListAndHiddenPanel) {
    TXsspForm& f = sale();
    EXPECT_EQ(f.size(), QSize(325, 442));
    ASSERT_EQ(f.ComboBox1->count(), 100);
    EXPECT_EQ(f.ComboBox1->itemText(0), "10");
    EXPECT_EQ(f.ComboBox1->itemText(1), "9.9");
    EXPECT_EQ(f.ComboBox1->itemText(10), "9.0");
    EXPECT_EQ(f.ComboBox1->itemText(90), "1.0");
    EXPECT_EQ(f.ComboBox1->itemText(99), "0.1");
    EXPECT_EQ(f.ComboBox1->currentText(), "10");
    EXPECT_EQ(f.ComboBox1->maxVisibleItems(), 15);
    EXPECT_TRUE(f.ComboBox1->isEditable());
    EXPECT_TRUE(f.Panel3->isHidden());
    EXPECT_EQ(f.Panel3->geometry(), QRect(184, 8, 137, 113));
    EXPECT_TRUE(f.Edit3->isReadOnly());
    EXPECT_TRUE(f.Edit4->isReadOnly());
    EXPECT_EQ(f.Edit3->palette().color(QPalette::Base), QColor(255, 128, 64));
    EXPECT_EQ(f.Edit1->geometry(), QRect(88, 160, 97, 21));
    EXPECT_EQ(f.ComboBox1->geometry(), QRect(239, 160, 58, 21));
    EXPECT_EQ(f.Edit3->geometry(), QRect(240, 184, 57, 21));
    EXPECT_EQ(f.Edit7->width(), 201);
    EXPECT_EQ(f.SpeedButton1->geometry(), f.SpeedButton2->geometry());
    EXPECT_EQ(f.SpeedButton1->geometry(), QRect(130, 332, 63, 25));
    EXPECT_EQ(f.Label2->text(), "@");
    // The header is drawn as in the other entry windows: the same faces, and
    // "@" in the same place over the blanks.
    EXPECT_EQ(f.Label1->font(), XzspForm->Label1->font());
    EXPECT_EQ(f.Label2->font(), XzspForm->Label2->font());
    EXPECT_EQ(f.Label1->pos(), XzspForm->Label1->pos());
    EXPECT_EQ(f.Label2->geometry(), XzspForm->Label2->geometry());
    // The keyboard walks the fields in the order of the rows.
    QWidget* order[] = {f.DateTimePicker1, f.Edit1, f.ComboBox1, f.Edit2, f.Edit3,
                        f.Edit4,           f.Edit5, f.Edit6,     f.Edit7, f.Edit8};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (order[i]->isAncestorOf(next) || next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

TEST_F(Sales, TabLeavesTheDatePickerForThePrice) {
    TXsspForm& f = sale();
    f.show();
    f.activateWindow();
    f.DateTimePicker1->setFocus();
    QApplication::processEvents();
    if (!f.DateTimePicker1->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(f.DateTimePicker1, &tab);
    EXPECT_TRUE(f.Edit1->hasFocus());
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(f.Edit1, &back);
    EXPECT_TRUE(f.DateTimePicker1->hasFocus());
    f.close();
}

TEST_F(NoProducts, EveryCommandRefusesAnEmptyProductListAndShowsNoWindow) {
    const std::function<void()> commands[] = {
        [] { MainForm->SpeedButton9->click(); },
        [] { MainForm->N4->trigger(); },
        [] { MainForm->N21->trigger(); },
        [] { MainForm->DBGridEh1->onDblClick(); },
    };
    for (const auto& command : commands) {
        user.messages.clear();
        command();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "商品记录为空，请新增商品！");
        EXPECT_EQ(user.messages[0].caption, "提示");
        EXPECT_EQ(user.messages[0].owner, MainForm);
        EXPECT_EQ(user.messages[0].icon, platform::Icon::None);
    }
    EXPECT_TRUE(user.modalShown.empty());
}

TEST_F(Sales, EveryCommandOpensTheSaleWindowFilledFromTheCurrentProduct) {
    store->exec("update jxc set 库存数量 = 7.126, 进货单价 = 12.50 where 商品编号 = 'A1'");
    MainForm->Button2->click();
    const std::function<void()> commands[] = {
        [] { MainForm->SpeedButton9->click(); },
        [] { MainForm->N4->trigger(); },
        [] { MainForm->N21->trigger(); },
        [] { MainForm->DBGridEh1->onDblClick(); },
    };
    for (const auto& command : commands) {
        pickProduct(1);
        sale().Edit10->setText("kept");
        sale().Edit5->setText("left over");
        bool checked = false;
        user.onModal = [&](QWidget* w) {
            ASSERT_EQ(w, XsspForm);
            TXsspForm& f = sale();
            EXPECT_EQ(f.windowTitle(), "销售管理");
            EXPECT_EQ(f.Label1->text(), "销售管理   销售商品");
            EXPECT_TRUE(f.SpeedButton1->isVisible());
            EXPECT_FALSE(f.SpeedButton2->isVisible());
            EXPECT_EQ(f.Label18->text(), "A1");
            EXPECT_EQ(f.Label19->text(), "螺丝");
            EXPECT_EQ(f.Label20->text(), "M6");
            EXPECT_EQ(f.Label21->text(), "不锈钢");
            EXPECT_EQ(f.Label22->text(), "个");
            EXPECT_EQ(f.DateTimePicker1->date(), kToday);
            EXPECT_EQ(f.Edit1->text(), "0");
            EXPECT_EQ(f.Edit2->text(), "1");
            EXPECT_EQ(f.Edit3->text(), "7.13");
            EXPECT_EQ(f.Edit4->text(), "0");
            EXPECT_EQ(f.Edit5->text(), "");
            EXPECT_EQ(f.Edit9->text(), "12.5");
            EXPECT_EQ(f.Edit10->text(), "kept");
            checked = true;
        };
        command();
        EXPECT_TRUE(checked);
    }
    EXPECT_EQ(user.modalShown.size(), 4u);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(lineCount(), "5");  // closing by the close box writes nothing
}

TEST_F(Sales, WorkedExampleSaleWritesTheLineAndTheProductFigureByFigure) {
    pickProduct(1);  // A1: 进货单价 6, sold 5 for 50, 5 in stock
    sell([&] {
        TXsspForm& f = sale();
        retype(f.Edit1, "10");
        EXPECT_EQ(f.Edit4->text(), "10");
        retype(f.Edit2, "2");
        EXPECT_EQ(f.Edit4->text(), "20");
        f.Edit5->setText("张三");
        f.SpeedButton1->click();
        EXPECT_FALSE(f.isVisible());
    });
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "销售商品成功！");
    EXPECT_EQ(user.messages[0].caption, "提示");
    EXPECT_EQ(user.messages[0].owner, XsspForm);

    // The line, in the store and already in the sales detail window's query.
    EXPECT_EQ(lineCount(), "6");
    EXPECT_EQ(lineField(6, "销售单价||','||销售数量||','||销售金额||','||销售利润"), "10.0,2.0,20.0,8.0");
    EXPECT_EQ(lineField(6, "商品编号||商品名称||商品规格||商品型号||单位||客户姓名"), "A1螺丝M6不锈钢个张三");
    EXPECT_EQ(lineField(6, "销售日期"), "2015-06-30 00:00:00");
    ASSERT_EQ(detail().ADOQuery1.RecordCount(), 6);
    EXPECT_EQ(detail().DBGridEh1->footerText(7), "12.5");

    // The product, in the main grid at once.
    TADOQuery& p = MainForm->ADOQuery1;
    EXPECT_EQ(p.RecNo(), 2);
    EXPECT_EQ(current(p, "销售数量"), "7");
    EXPECT_EQ(current(p, "销售金额"), "70");
    EXPECT_EQ(current(p, "销售利润"), "28");  // from the new totals, not 20 + 8
    EXPECT_EQ(current(p, "库存数量"), "3");
    EXPECT_EQ(current(p, "库存金额"), "18");
    EXPECT_EQ(current(p, "进货数量"), "10");
    EXPECT_EQ(current(p, "进货金额"), "60");
    EXPECT_EQ(productField("A1", "销售数量||','||销售金额||','||销售利润||','||库存数量||','||库存金额"),
              "7.0,70.0,28.0,3.0,18.0");
}

// The sales detail window, not shown yet, holds no lines: the first sale
// writes its line without reading them, and the window's first look shows it
// current among the rest.
TEST_F(Sales, TheFirstSaleReadsNoSalesLine) {
    ASSERT_FALSE(detail().ADOQuery1.rowsHeld());
    int linesRead = 0, reads = 0;
    TADOQuery::setReadHook([&](const QString& sql, int rows) {
        ++reads;
        if (sql.contains(QStringLiteral("xsmx"))) linesRead += rows + 1;
    });
    pickProduct(1);
    sell([&] { sale().SpeedButton1->click(); });
    TADOQuery::setReadHook({});
    EXPECT_GT(reads, 0);  // the hook saw the product read again
    EXPECT_EQ(linesRead, 0);
    EXPECT_EQ(lineCount(), "6");
    ASSERT_EQ(detail().ADOQuery1.RecordCount(), 6);
    EXPECT_EQ(detail().ADOQuery1.RecNo(), 6);
    EXPECT_EQ(detail().ADOQuery1.FieldByName(QStringLiteral("商品编号")).AsString(), "A1");
}

TEST_F(Sales, UntouchedSaleSellsOneForNothingAtALossOfThePurchasePrice) {
    pickProduct(2);  // product 1: 进货单价 1.5
    sell([&] { sale().SpeedButton1->click(); });
    EXPECT_EQ(lineField(6, "商品编号||','||销售单价||','||销售数量||','||销售金额||','||销售利润"),
              "1,0.0,1.0,0.0,-1.5");
    EXPECT_EQ(productField("1", "销售数量||','||销售金额||','||销售利润||','||库存数量||','||库存金额"),
              "2.25,2.5,-0.875,3.0,4.5");
}

TEST_F(Sales, StockCheckPassesTheStockItselfAndResetsOneAboveIt) {
    pickProduct(2);  // product 1: 4 in stock
    sell([&] {
        TXsspForm& f = sale();
        retype(f.Edit1, "3");
        retype(f.Edit2, "4");
        EXPECT_EQ(f.Edit2->text(), "4");
        EXPECT_EQ(f.Edit4->text(), "12");
        EXPECT_TRUE(user.messages.empty());

        retype(f.Edit2, "5");
        EXPECT_EQ(f.Edit2->text(), "1");
        EXPECT_EQ(f.Edit4->text(), "3");  // recomputed for 1
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "库存不足，请重新输入！");
        EXPECT_EQ(user.messages[0].owner, XsspForm);

        // With no price the message comes all the same, the amount stays.
        f.Edit1->clear();
        retype(f.Edit2, "4.5");
        EXPECT_EQ(f.Edit2->text(), "1");
        EXPECT_EQ(f.Edit4->text(), "3");
        EXPECT_EQ(user.messages.size(), 2u);
    });
}

struct AmountCase {
    const char* name;
    const char* price;     // typed into 销售单价; nullptr: cleared after the quantity
    const char* quantity;  // typed into 销售数量
    const char* discount;  // chosen from, or typed into, the discount box
    const char* amount;    // 销售金额 afterwards
    bool error;
};

void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class Amount : public Sales, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(Amount, FollowsPriceQuantityAndDiscount) {
    const AmountCase& c = GetParam();
    pickProduct(0);  // 20 in stock
    sell([&] {
        TXsspForm& f = sale();
        retype(f.Edit1, c.price ? c.price : "7");
        retype(f.Edit2, c.quantity);
        if (!c.price) f.Edit1->clear();
        const int item = f.ComboBox1->findText(c.discount);
        if (item >= 0) f.ComboBox1->setCurrentIndex(item);
        else f.ComboBox1->setEditText(c.discount);
        EXPECT_EQ(f.Edit4->text(), c.amount);
        EXPECT_EQ(user.messages.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_EQ(user.messages[0].text,
                      QStringLiteral("'%1' is not a valid floating point value.").arg(QString::fromUtf8(c.discount)));
        }
        f.ComboBox1->setCurrentIndex(0);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, Amount,
                         ::testing::Values(AmountCase{"DiscountEightAndAHalf", "20", "2", "8.5", "34", false},
                                           AmountCase{"NotRounded", "12.5", "3", "9.5", "35.625", false},
                                           AmountCase{"LonePointIsZero", ".", "3", "9.5", "0", false},
                                           AmountCase{"TypedDiscount", "10", "3", "7.25", "21.75", false},
                                           AmountCase{"EmptyPriceLeavesTheAmount", nullptr, "2", "5.0", "14", false},
                                           AmountCase{"DiscountThatIsNoNumber", "10", "2", "9折", "20", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sales, PriceAndQuantityTakeOnlyDigitsAndOnePoint) {
    pickProduct(0);  // 20 in stock
    sell([&] {
        TXsspForm& f = sale();
        const std::pair<const char*, QLineEdit*> fields[] = {{"销售单价", f.Edit1}, {"销售数量", f.Edit2}};
        for (const auto& [name, field] : fields) {
            field->clear();
            type(field, "1a2.3.4-");
            EXPECT_EQ(field->text(), "12.34") << name;
        }
        EXPECT_EQ(f.Edit4->text(), "152.2756");
    });
    EXPECT_TRUE(user.messages.empty());
}

// The success message is shown over the window, which goes only once it is
// acknowledged: in a sale and in a correction alike.
TEST_F(Sales, SuccessMessagesShowOverTheStillOpenSaleWindow) {
    struct Seen {
        QString text;
        bool saleVisible, detailVisible;
    };
    std::vector<Seen> seen;
    user.onMessage = [&](const platform::MessageRecord& box) {
        seen.push_back({box.text, XsspForm->isVisible(), XsmxForm->isVisible()});
    };
    pickProduct(1);
    sell([&] { sale().SpeedButton1->click(); });
    correct(LineA1, [&] { sale().SpeedButton2->click(); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "销售商品成功！");
    EXPECT_TRUE(seen[0].saleVisible);
    EXPECT_EQ(seen[1].text, "修改商品成功！");
    EXPECT_TRUE(seen[1].saleVisible);
    EXPECT_TRUE(seen[1].detailVisible);
    EXPECT_FALSE(XsspForm->isVisible());
}

// Where daylight saving starts at midnight, the chosen day is still the day
// stored, and a correction opens on it again.
TEST_F(Sales, ASaleOnADayWithoutALocalMidnightKeepsItsDay) {
    LocalTimeZone zone("America/Sao_Paulo");
    if (!LocalTimeZone::midnightMissing(saoPauloGapDay())) GTEST_SKIP() << "no time zone data";
    pickProduct(1);
    sell([&] {
        sale().DateTimePicker1->setDate(saoPauloGapDay());
        sale().SpeedButton1->click();
    });
    EXPECT_EQ(lineField(6, "销售日期"), "2018-11-04 00:00:00");
    showDetail();
    EXPECT_EQ(detail().DBGridEh1->cellText(5, 5),
              shortDate({"2018/11/4", "11/4/18", "04.11.18", "04.11.2018", "2018-11-04"}));
    correct(5, [&] { EXPECT_EQ(sale().DateTimePicker1->date(), saoPauloGapDay()); });
}

TEST_F(Sales, DiscountKeepsItsTextBetweenOpeningsInEitherMode) {
    pickProduct(0);
    sell([&] { sale().ComboBox1->setCurrentIndex(sale().ComboBox1->findText("8.5")); });
    sell([&] { EXPECT_EQ(sale().ComboBox1->currentText(), "8.5"); });
    correct(LineA1, [&] { EXPECT_EQ(sale().ComboBox1->currentText(), "8.5"); });
    EXPECT_EQ(user.modalShown.size(), 3u);
}

// A product row whose totals cannot be read: without the computing first,
// the line would be posted and the product left as it was.
TEST_F(Sales, SaleOfAProductWithUnreadableTotalsWritesNothing) {
    store->exec("update jxc set 销售数量 = null where 商品编号 = 'A1'");
    MainForm->Button2->click();
    pickProduct(1);
    sell([&] {
        retype(sale().Edit1, "10");
        sale().SpeedButton1->click();
        EXPECT_TRUE(sale().isVisible());  // the window stays open
    });
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "'' is not a valid floating point value.");
    EXPECT_EQ(user.messages[0].icon, platform::Icon::Stop);
    EXPECT_EQ(lineCount(), "5");
    EXPECT_EQ(detail().ADOQuery1.RecordCount(), 5);
    EXPECT_EQ(MainForm->ADOQuery1.state(), TADOQuery::State::Browse);
    EXPECT_EQ(productField("A1", "库存数量"), "5.0");
}

TEST_F(Sales, SaleWhoseProductWriteFailsTakesItsLineBack) {
    pickProduct(1);
    int writes = 0;
    Store::setWriteHook([&] {
        if (++writes == 1) throw EDatabaseError("磁盘已满");
    });
    sell([&] { sale().SpeedButton1->click(); });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(texts(), QStringList({"磁盘已满."}));
    EXPECT_EQ(lineCount(), "5");
    EXPECT_EQ(detail().ADOQuery1.RecordCount(), 5);
    EXPECT_EQ(detail().DBGridEh1->footerText(7), "10.5");
    EXPECT_EQ(current(MainForm->ADOQuery1, "库存数量"), "5");
}

// The child process of the kill test re-runs the test from its start, with a
// store of its own; this names the parent's store, which it is to write.
constexpr const char* kKillStore = "JXC_SALES_KILL_STORE";

TEST_F(Sales, KilledBetweenTheTwoWritesTheStoreHasNeither) {
    // Qt runs threads of its own, so the child starts afresh instead of
    // being forked from this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (qEnvironmentVariableIsEmpty(kKillStore)) qputenv(kKillStore, store->folder().toUtf8());
    auto sellAndDie = [this] {
        // The child's own folders would outlive it.
        QDir(store->folder()).removeRecursively();
        QDir(desktop.path()).removeRecursively();
        QDir::setCurrent(qEnvironmentVariable(kKillStore));
        MainForm->FormShow();
        Reconnect(XsmxForm->ADOConnection1, XsmxForm->ADOQuery1, "select * from xsmx", XsmxForm->ADOQuery2,
                  "select * from jxc");
        pickProduct(1);
        sale().Label18->setText("A1");
        sale().Edit2->setText("2");
        sale().Edit4->setText("20");
        sale().Edit9->setText("6");
        Store::setWriteHook([] { std::raise(SIGKILL); });
        sale().SpeedButton1Click();
        std::_Exit(0);
    };
    EXPECT_EXIT(sellAndDie(), ::testing::KilledBySignal(SIGKILL), "");
    qunsetenv(kKillStore);
    EXPECT_EQ(lineCount(), "5");
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), "5.0,5.0");
    EXPECT_EQ(store->scalar("pragma integrity_check"), "ok");
}

// --- the sales detail window -------------------------------------------------

TEST_F(Sales, DetailWindowIsLaidOutWithItsGridAndMenus) {
    TXsmxForm& f = detail();
    EXPECT_EQ(f.size(), QSize(1004, 596));
    EXPECT_EQ(f.windowTitle(), "销售明细");
    const auto& columns = f.DBGridEh1->columns();
    // The receipt number last, after the columns the books hold.
    ASSERT_EQ(columns.size(), 15u);
    const char* titles[] = {"商品|编号", "商品|名称", "商品|规格", "商品|型号", "商品|单位",
                            "销售|日期", "销售|单价", "销售|数量", "销售|金额", "销售|利润",
                            "客户|姓名", "客户|电话", "客户|地址", "",          "小票|号"};
    const int widths[] = {50, 80, 70, 70, 50, 80, 65, 55, 70, 70, 70, 80, 100, 70, 60};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(columns[size_t(i)].title, QString::fromUtf8(titles[i])) << i;
        EXPECT_EQ(f.DBGridEh1->columnWidth(i), widths[i]) << i;
    }
    EXPECT_EQ(columns[11].field, "联系电话");
    EXPECT_EQ(columns[12].field, "详细地址");
    EXPECT_EQ(columns[13].field, "备注");
    EXPECT_EQ(f.DBGridEh1->footerText(0), "合计");
    EXPECT_EQ(f.DBGridEh1->footerText(7), "10.5");
    EXPECT_EQ(f.DBGridEh1->footerText(8), "61");
    EXPECT_EQ(f.DBGridEh1->footerText(9), "19.375");  // no format of its own
    EXPECT_EQ(f.DBGridEh1->footerText(6), "");
    EXPECT_EQ(f.DBGridEh1->cellText(1, 7), "1.25");
    EXPECT_EQ(f.DBGridEh1->cellBackground(1, 2), DBGridEh::evenRowColor());
    EXPECT_EQ(f.GroupBox1->geometry(), QRect(228, 8, 513, 105));
    EXPECT_TRUE(f.Edit7->isHidden());
    EXPECT_FALSE(f.CheckBox1->isChecked());
    EXPECT_FALSE(f.DateTimePicker1->isEnabled());
    EXPECT_EQ(f.SpeedButton4->geometry(), QRect(24, 40, 57, 57));
    EXPECT_EQ(f.SpeedButton5->geometry(), QRect(80, 40, 57, 57));

    auto captions = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions()) out << (a->isSeparator() ? "-" : a->text());
        return out;
    };
    EXPECT_EQ(captions(f.PopupMenu1), QStringList({"修改", "删除"}));
    EXPECT_EQ(captions(f.PopupMenu2), QStringList({"修改", "删除", "-", "数据导出", "-", "补打小票"}));
    EXPECT_EQ(f.DBGridEh1->popupMenu(), f.PopupMenu2);
    f.move(120, 40);
    const QRect frame = f.frameGeometry();
    EXPECT_EQ(f.menuPoint(), QPoint(frame.left() + 8, frame.top() + 3 + 22 + 30));
}

TEST_F(Sales, MainWindowShowsTheDetailWindowWhichClosesItself) {
    user.onModal = [&](QWidget* w) {
        ASSERT_EQ(w, XsmxForm);
        detail().SpeedButton3->click();
        EXPECT_FALSE(detail().isVisible());
    };
    MainForm->SpeedButton10->click();
    MainForm->N6->trigger();
    MainForm->N23->trigger();
    EXPECT_EQ(user.modalShown.size(), 3u);
}

// The lines are read at this program's first sale, which goes through
// them. Another till's line committed after it: on a server the window's
// first showing shows it, as the change log names it; on a file another
// program's line waits for 刷新, as it always has.
TEST_F(Sales, FirstShowingOfTheDetailWindowAfterASaleShowsAnotherTillsLaterLineOnAServer) {
    pickProduct(1);
    sell([&] { sale().SpeedButton1->click(); });
    ASSERT_EQ(detail().ADOQuery1.RecordCount(), 6);
    store->exec(QString::fromUtf8("insert into xsmx (商品编号, 销售数量) values ('X9', 3)"));
    int shown = 0;
    user.onModal = [&](QWidget* w) {
        if (w != XsmxForm) return;
        ++shown;
        detail().SpeedButton3->click();
    };
    MainForm->SpeedButton10->click();
    user.onModal = nullptr;
    EXPECT_EQ(shown, 1);
    const bool onServer = !store->database().isEmpty();
    ASSERT_EQ(detail().ADOQuery1.RecordCount(), onServer ? 7 : 6);
    if (onServer) EXPECT_EQ(detail().ADOQuery1.cellText(6, detail().ADOQuery1.fieldIndex("商品编号")), "X9");
}

TEST_F(Sales, ShowingAgainKeepsTheLastSearchButEmptiesTheSearchBoxes) {
    TXsmxForm& f = detail();
    f.CheckBox1->click();
    f.CheckBox1->click();
    showDetail();
    f.Edit5->setText("李四");
    f.DateTimePicker1->setDate(QDate(2014, 3, 1));
    f.Button1->click();
    ASSERT_EQ(detailColumn("商品编号"), QStringList({"1", "21"}));
    f.CheckBox1->click();
    f.close();
    showDetail();
    EXPECT_EQ(detailColumn("商品编号"), QStringList({"1", "21"}));
    for (QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit6}) EXPECT_TRUE(e->text().isEmpty());
    EXPECT_EQ(f.DateTimePicker1->date(), kToday);
    EXPECT_EQ(f.DateTimePicker2->date(), kToday);
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_TRUE(f.DateTimePicker1->isEnabled());
    EXPECT_TRUE(f.DateTimePicker2->isEnabled());
    f.CheckBox1->click();
    EXPECT_FALSE(f.DateTimePicker1->isEnabled());
    EXPECT_FALSE(f.DateTimePicker2->isEnabled());
}

TEST_F(Sales, SumsFollowTheSearchAndComeBackWithRefresh) {
    TXsmxForm& f = detail();
    f.Edit5->setText("李四");
    f.Button1->click();
    EXPECT_EQ(f.DBGridEh1->footerText(7), "3.5");  // 1.25 + 2.25
    EXPECT_EQ(f.DBGridEh1->footerText(8), "7");
    f.Edit1->setText("21");
    f.Button1->click();
    EXPECT_EQ(detailColumn("商品编号"), QStringList({"21"}));
    EXPECT_EQ(f.DBGridEh1->footerText(7), "2.25");
    f.Button2->click();
    EXPECT_EQ(f.ADOQuery1.RecordCount(), 5);
    EXPECT_EQ(f.DBGridEh1->footerText(7), "10.5");
    EXPECT_EQ(f.Edit1->text(), "21");  // 刷新 keeps the inputs
}

struct DetailSearchCase {
    const char* name;
    std::vector<const char*> fields;  // Edit1..Edit6
    QDate from, to;                   // a date search when valid
    std::vector<const char*> found;   // 商品编号 of the lines found
};

void PrintTo(const DetailSearchCase& c, std::ostream* os) { *os << c.name; }

class DetailSearch : public Sales, public ::testing::WithParamInterface<DetailSearchCase> {};

TEST_P(DetailSearch, FindsTheLines) {
    const DetailSearchCase& c = GetParam();
    TXsmxForm& f = detail();
    QLineEdit* edits[] = {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit6};
    for (size_t i = 0; i < c.fields.size(); ++i) edits[i]->setText(QString::fromUtf8(c.fields[i]));
    if (c.from.isValid()) {
        f.CheckBox1->click();
        f.DateTimePicker1->setDate(c.from);
        f.DateTimePicker2->setDate(c.to);
    }
    f.Button1->click();
    QStringList expected;
    for (const char* code : c.found) expected << QString::fromUtf8(code);
    EXPECT_EQ(detailColumn("商品编号"), expected);
    EXPECT_TRUE(user.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Searches, DetailSearch,
    ::testing::Values(
        DetailSearchCase{"AllEmpty", {}, {}, {}, {"A1", "1", "21", "GONE", "Q\"1'"}},
        DetailSearchCase{"CodeContained", {"1"}, {}, {}, {"A1", "1", "21", "Q\"1'"}},
        DetailSearchCase{"QuoteInTheText", {"Q\"1'"}, {}, {}, {"Q\"1'"}},
        DetailSearchCase{"NameAndCustomer", {"", "胶", "", "", "李"}, {}, {}, {"21"}},
        DetailSearchCase{"Telephone", {"", "", "", "", "", "13"}, {}, {}, {"A1"}},
        DetailSearchCase{
            "MarchIncludesBothEnds", {"nothing like this"}, QDate(2014, 3, 1), QDate(2014, 3, 31), {"A1", "1", "21"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The lookup takes the products whose code equals the line's, not those containing it.
struct LookupCase {
    const char* name;
    Line line;
    std::vector<const char*> sizes;  // 商品规格 of the products found, in store order
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class Lookup : public Sales, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookup, AClickFillsTheLookupWithTheProductsOfThatCode) {
    const LookupCase& c = GetParam();
    showDetail();
    clickLine(c.line);
    TXsmxForm& f = detail();
    EXPECT_EQ(f.ADOQuery1.RecNo(), int(c.line) + 1);
    EXPECT_EQ(f.Edit7->text(), current(f.ADOQuery1, "商品编号"));
    QStringList sizes;
    TADOQuery& q = f.ADOQuery2;
    for (int r = 0; r < q.RecordCount(); ++r) sizes << q.cellText(r, q.fieldIndex("商品规格"));
    QStringList expected;
    for (const char* s : c.sizes) expected << QString::fromUtf8(s);
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(q.RecNo(), expected.isEmpty() ? 0 : 1);
    EXPECT_TRUE(user.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, Lookup,
                         ::testing::Values(LookupCase{"ContainedInOthers", Line1, {"M6"}},  // not 10, A1, 21, Q"1'
                                           LookupCase{"TwoOfTheSameCodeInStoreOrder", Line21, {"50g", "100g"}},
                                           LookupCase{"AQuoteInTheCode", LineQuote, {""}},
                                           LookupCase{"ADeletedProduct", LineGone, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sales, MovingWithTheKeyboardDoesNotLookUp) {
    showDetail();
    clickLine(Line1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(detail().DBGridEh1->view(), &down);
    EXPECT_EQ(detail().ADOQuery1.RecNo(), 3);
    EXPECT_EQ(detail().Edit7->text(), "1");
    EXPECT_EQ(detail().ADOQuery2.RecordCount(), 1);
}

TEST_F(Sales, DeletionAsksForSelectedLinesThenForConfirmationAndGivesNothingBack) {
    TXsmxForm& f = detail();
    const std::function<void()> commands[] = {[&] { f.SpeedButton5->click(); }, [&] { f.N2->trigger(); },
                                              [&] { f.N4->trigger(); }};
    for (const auto& command : commands) {
        user.messages.clear();
        command();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text,
                  "请单击左边的序号选中一条记录或拖选一段记录，\r\n也可以用Ctrl及Shift来进行多选，然后再删除信息。");
        EXPECT_EQ(user.messages[0].icon, platform::Icon::Information);
        EXPECT_EQ(user.messages[0].caption, "提示");
    }

    f.DBGridEh1->selectRow(LineA1);
    f.DBGridEh1->selectRow(Line21);
    user.messages.clear();
    user.answers = {platform::Answer::Cancel};
    f.N4->trigger();
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "确定要删除选中的记录？");
    EXPECT_EQ(user.messages[0].icon, platform::Icon::Warning);
    EXPECT_EQ(user.messages[0].buttons, platform::Buttons::OKCancel);
    EXPECT_EQ(user.messages[0].owner, XsmxForm);
    EXPECT_EQ(lineCount(), "5");

    f.SpeedButton5->click();
    EXPECT_EQ(detailColumn("商品编号"), QStringList({"1", "GONE", "Q\"1'"}));
    EXPECT_EQ(lineCount(), "3");
    EXPECT_TRUE(f.DBGridEh1->selectedRows().empty());
    EXPECT_EQ(f.DBGridEh1->footerText(7), "3.25");
    // Their products keep what the lines had sold.
    EXPECT_EQ(productField("A1", "销售数量||','||销售金额||','||库存数量"), "5.0,50.0,5.0");
    EXPECT_EQ(productField("21", "销售数量||','||销售金额||','||库存数量"), "2.25,4.5,9.0");
    MainForm->Button2->click();
    EXPECT_EQ(column("销售数量"), QStringList({"0", "5", "1.25", "2.25", "1", "0"}));
}

// --- the correction ----------------------------------------------------------

TEST_F(Sales, WorkedExampleCorrectionFigureByFigure) {
    correct(LineA1, [&] {
        TXsspForm& f = sale();
        EXPECT_EQ(f.windowTitle(), "销售明细");
        EXPECT_EQ(f.Label1->text(), "销售明细   修改");
        EXPECT_FALSE(f.SpeedButton1->isVisible());
        EXPECT_TRUE(f.SpeedButton2->isVisible());
        EXPECT_EQ(f.Label18->text(), "A1");
        EXPECT_EQ(f.Label21->text(), "不锈钢");
        EXPECT_EQ(f.DateTimePicker1->date(), QDate(2014, 3, 1));
        EXPECT_EQ(f.Edit9->text(), "6");
        EXPECT_EQ(f.Edit10->text(), "15");  // 进货数量 10 + the line's 5
        EXPECT_EQ(f.Edit11->text(), "0");
        EXPECT_EQ(f.Edit12->text(), "0");
        EXPECT_EQ(f.Edit1->text(), "10");
        EXPECT_EQ(f.Edit2->text(), "5");
        EXPECT_EQ(f.Edit3->text(), "10");  // 5 on hand + the line's own 5
        EXPECT_EQ(f.Edit4->text(), "50");
        EXPECT_EQ(f.Edit5->text(), "王五");
        EXPECT_EQ(f.Edit6->text(), "139");
        EXPECT_EQ(f.Edit7->text(), "北京路1号");
        EXPECT_EQ(f.Edit8->text(), "老客户");
        retype(f.Edit2, "3");
        EXPECT_EQ(f.Edit4->text(), "30");
        f.SpeedButton2->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(texts(), QStringList({"修改商品成功！"}));
    EXPECT_EQ(user.messages[0].owner, XsspForm);
    EXPECT_EQ(lineField(1, "销售单价||','||销售数量||','||销售金额||','||销售利润||','||客户姓名"),
              "10.0,3.0,30.0,12.0,王五");
    EXPECT_EQ(productField("A1", "销售数量||','||销售金额||','||销售利润"), "3.0,30.0,12.0");
    EXPECT_EQ(productField("A1", "库存数量||','||库存金额||','||进货数量||','||进货金额"), "7.0,42.0,10.0,60.0");
    // Both windows have re-read the store.
    pickProduct(1);
    EXPECT_EQ(current(MainForm->ADOQuery1, "销售数量"), "3");
    EXPECT_EQ(current(MainForm->ADOQuery1, "库存数量"), "7");
    EXPECT_EQ(detail().ADOQuery1.RecNo(), 1);
    EXPECT_EQ(detail().DBGridEh1->footerText(7), "8.5");
    EXPECT_EQ(detail().ADOQuery2.RecordCount(), 6);
}

// The stock shown in a correction includes the line's own quantity.
TEST_F(Sales, CorrectionNeverRefusesTheOldQuantityOrLessWhenTheStockIsGone) {
    store->exec("update jxc set 库存数量 = 0, 库存金额 = 0 where 商品编号 = 'A1'");
    correct(LineA1, [&] {
        TXsspForm& f = sale();
        EXPECT_EQ(f.Edit3->text(), "5");
        for (const char* quantity : {"5", "4", "0.5"}) {
            retype(f.Edit2, quantity);
            EXPECT_EQ(f.Edit2->text(), quantity);
        }
        EXPECT_TRUE(user.messages.empty());
        retype(f.Edit2, "6");
        EXPECT_EQ(texts(), QStringList({"库存不足，请重新输入！"}));
        retype(f.Edit2, "4");
        f.SpeedButton2->click();
    });
    EXPECT_EQ(productField("A1", "库存数量||','||库存金额||','||销售数量||','||销售金额"), "1.0,6.0,4.0,40.0");
}

// The correction updates the product whose code equals the line's.
TEST_F(Sales, CorrectionOfALineOfProductOneLeavesProductTenAlone) {
    correct(Line1, [&] {
        TXsspForm& f = sale();
        EXPECT_EQ(f.Edit9->text(), "1.5");
        EXPECT_EQ(f.Edit3->text(), "5.25");
        retype(f.Edit2, "2");
        f.SpeedButton2->click();
    });
    EXPECT_EQ(texts(), QStringList({"修改商品成功！"}));
    EXPECT_EQ(productField("1", "销售数量||','||销售金额||','||库存数量"), "2.0,4.0,3.25");
    EXPECT_EQ(productField("10", "销售数量||','||销售金额||','||库存数量"), "0.0,0.0,20.0");
    EXPECT_EQ(productField("21", "销售数量"), "2.25");
}

TEST_F(Sales, CorrectionOfTwoProductsWithOneCodeTakesTheFirstAndAQuoteBreaksNothing) {
    correct(Line21, [&] { sale().SpeedButton2->click(); });
    correct(LineQuote, [&] {
        retype(sale().Edit2, "2");
        sale().SpeedButton2->click();
    });
    EXPECT_EQ(texts(), QStringList({"修改商品成功！", "修改商品成功！"}));
    EXPECT_EQ(productField("21", "进货单价||','||销售数量||','||库存数量"), "3.0,2.25,9.0");
    EXPECT_EQ(productField("21", "进货单价||','||销售数量||','||库存数量", 1), "4.0,0.0,1.0");
    EXPECT_EQ(productField("Q\"1''", "销售数量||','||销售金额||','||库存数量"), "2.0,6.0,2.0");
}

TEST_F(Sales, AnAmountOf35_625OpensAs35_63AndIsStoredSo) {
    pickProduct(3);  // product 21, 进货单价 3
    sell([&] {
        retype(sale().Edit1, "12.5");
        retype(sale().Edit2, "3");
        sale().ComboBox1->setCurrentIndex(sale().ComboBox1->findText("9.5"));
        EXPECT_EQ(sale().Edit4->text(), "35.625");
        sale().SpeedButton1->click();
    });
    sale().ComboBox1->setCurrentIndex(0);
    EXPECT_EQ(lineField(6, "销售金额||','||销售利润"), "35.625,26.625");
    correct(5, [&] {
        EXPECT_EQ(sale().Edit4->text(), "35.63");
        EXPECT_EQ(sale().Edit12->text(), "4.5");
        sale().SpeedButton2->click();
    });
    EXPECT_EQ(lineField(6, "销售金额||','||销售利润"), "35.63,26.63");
    EXPECT_EQ(productField("21", "销售数量||','||销售金额||','||库存数量"), "5.25,40.13,6.0");
}

TEST_F(Sales, CorrectionWithoutChangeRewritesTheSameFigures) {
    correct(LineA1, [&] { sale().SpeedButton2->click(); });
    EXPECT_EQ(lineField(1, "销售单价||','||销售数量||','||销售金额||','||销售利润"), "10.0,5.0,50.0,20.0");
    EXPECT_EQ(productField("A1", "销售数量||','||销售金额||','||销售利润||','||库存数量||','||库存金额"),
              "5.0,50.0,20.0,5.0,30.0");
}

TEST_F(Sales, CorrectionKeepsTheLinesOwnNameAndDropsBothSearches) {
    store->exec("update jxc set 商品名称 = '新名字' where 商品编号 = 'A1'");
    MainForm->Edit1->setText("A1");
    MainForm->Button1->click();
    ASSERT_EQ(MainForm->ADOQuery1.RecordCount(), 1);
    detail().Edit1->setText("A1");
    detail().Button1->click();
    ASSERT_EQ(detail().ADOQuery1.RecordCount(), 1);
    correct(LineA1, [&] {
        EXPECT_EQ(sale().Label19->text(), "螺丝");
        sale().SpeedButton2->click();
    });
    EXPECT_EQ(lineField(1, "商品名称"), "螺丝");
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 6);
    EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 1);
    EXPECT_EQ(detail().ADOQuery1.RecordCount(), 5);
    EXPECT_EQ(detail().ADOQuery1.RecNo(), 1);
}

TEST_F(Sales, CorrectionOfADeletedProductsLine) {
    // Clicked: the lookup is empty and the correction is refused.
    showDetail();
    clickLine(LineGone);
    detail().SpeedButton4->click();
    EXPECT_EQ(texts(), QStringList({"修改销售明细为空！"}));
    EXPECT_EQ(user.messages[0].owner, XsmxForm);

    // Reached with the keyboard after a click elsewhere: the product's
    // figures cannot be read, and the window does not open either.
    user.messages.clear();
    clickLine(LineA1);
    detail().ADOQuery1.SetRecNo(LineGone + 1);
    detail().N3->trigger();
    EXPECT_EQ(texts(), QStringList({"'' is not a valid floating point value."}));
    EXPECT_TRUE(user.modalShown.empty());
}

TEST_F(Sales, CorrectionWithAnEmptyQuantityWritesNothingAndStaysOpen) {
    MainForm->Edit1->setText("A1");
    MainForm->Button1->click();
    correct(LineA1, [&] {
        TXsspForm& f = sale();
        f.Edit2->clear();
        f.SpeedButton2->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(texts(), QStringList({"'' is not a valid floating point value."}));
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 1);  // no reconnection
        EXPECT_EQ(detail().ADOQuery1.state(), TADOQuery::State::Browse);
        f.Edit2->setText("4");
        f.SpeedButton2->click();
    });
    EXPECT_EQ(lineField(1, "销售数量||','||销售利润"), "4.0,26.0");
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), "4.0,6.0");
}

// --- another till meanwhile --------------------------------------------------

// What another till (another program on the same file) does while this
// one's window is open.
const char* kOtherSoldOneA1 =
    "update jxc set 销售数量 = 6, 销售金额 = 60, 销售利润 = 24, 库存数量 = 4, 库存金额 = 24 where 商品编号 = 'A1';"
    "insert into xsmx (商品编号, 商品名称, 销售日期, 销售单价, 销售数量, 销售金额, 销售利润) "
    "values ('A1', '螺丝', '2015-06-30 00:00:00', 10, 1, 10, 4)";
const char* kOtherSoldFourA1 =
    "update jxc set 销售数量 = 9, 销售金额 = 90, 销售利润 = 36, 库存数量 = 1, 库存金额 = 6 where 商品编号 = 'A1';"
    "insert into xsmx (商品编号, 商品名称, 销售日期, 销售单价, 销售数量, 销售金额, 销售利润) "
    "values ('A1', '螺丝', '2015-06-30 00:00:00', 10, 4, 40, 16)";

struct MeanwhileCase {
    const char* name;
    const char* other;     // run while the window is open
    bool correction;       // of line A1; else a sale of A1
    const char* quantity;  // typed before the other till's write
    // Once the button is pressed: the message, and the product's 销售数量 and
    // 库存数量 in the store.
    const char* message;
    const char* product;
    const char* stockShown;  // what the still open window shows; empty: it closed
};
void PrintTo(const MeanwhileCase& c, std::ostream* os) { *os << c.name; }

class AnotherTill : public Sales, public ::testing::WithParamInterface<MeanwhileCase> {};

// The cashier's sale or correction counts the other till's sale; only a stock
// the other took below the quantity refuses it, with the stock as it is now,
// and the window stays open for the same button again.
TEST_P(AnotherTill, SoldTheSameProductMeanwhile) {
    const MeanwhileCase& c = GetParam();
    pickProduct(1);
    const auto act = [&] {
        TXsspForm& f = sale();
        retype(f.Edit1, "10");
        retype(f.Edit2, QString::fromUtf8(c.quantity));
        ASSERT_EQ(f.Edit2->text(), QString::fromUtf8(c.quantity)) << "the stock shown covers it";
        store->exec(QString::fromUtf8(c.other));
        (c.correction ? f.SpeedButton2 : f.SpeedButton1)->click();
        EXPECT_EQ(f.isVisible(), *c.stockShown != 0);
        if (*c.stockShown) {
            EXPECT_EQ(f.Edit3->text(), QString::fromUtf8(c.stockShown));
            EXPECT_EQ(f.Edit2->text(), "1");  // as the check while typing leaves it
            EXPECT_EQ(f.Edit4->text(), "10");
        }
    };
    if (c.correction) correct(LineA1, act);
    else sell(act);
    EXPECT_EQ(texts(), QStringList({QString::fromUtf8(c.message)}));
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), QString::fromUtf8(c.product));
    // The main window shows what the store holds: the sale's product row as
    // it read and wrote it, a correction's after the re-read at its end.
    if (!c.correction || !*c.stockShown) {
        MainForm->ADOQuery1.SetRecNo(2);
        EXPECT_EQ(current(MainForm->ADOQuery1, "库存数量").toDouble(), productField("A1", "库存数量").toDouble());
    }
    // Every line the store holds is in the detail window's sums once re-read.
    detail().Button2->click();  // 刷新
    EXPECT_EQ(detail().DBGridEh1->footerText(7),
              QString::number(store->scalar("select total(销售数量) from xsmx").toDouble()));
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, AnotherTill,
    ::testing::Values(
        // 5 + 1 + 2 sold; 4 − 2 on hand.
        MeanwhileCase{"SaleAfterTheOthersSale", kOtherSoldOneA1, false, "2", "销售商品成功！", "8.0,2.0", ""},
        MeanwhileCase{"SaleOfMoreThanTheOtherLeft", kOtherSoldFourA1, false, "2", "库存不足，请重新输入！", "9.0,1.0",
                      "1"},
        // The line's 5 becomes 3: 6 − 5 + 3 sold; 4 + 5 − 3 on hand.
        MeanwhileCase{"CorrectionAfterTheOthersSale", kOtherSoldOneA1, true, "3", "修改商品成功！", "4.0,6.0", ""},
        // 10 shown (5 on hand and the line's 5); after the other's 4, 1 + 5.
        MeanwhileCase{"CorrectionToMoreThanTheOtherLeft", kOtherSoldFourA1, true, "7", "库存不足，请重新输入！",
                      "9.0,1.0", "6"}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused once for the stock, the same window sells what the stock allows.
TEST_F(Sales, ASaleRefusedForTheStockGoesThroughWithTheQuantityTypedAgain) {
    pickProduct(1);
    sell([&] {
        TXsspForm& f = sale();
        retype(f.Edit1, "10");
        retype(f.Edit2, "3");
        store->exec(QString::fromUtf8(kOtherSoldFourA1));
        f.SpeedButton1->click();
        ASSERT_TRUE(f.isVisible());
        retype(f.Edit2, "2");  // above the 1 now shown
        EXPECT_EQ(f.Edit2->text(), "1");
        f.SpeedButton1->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(texts(), QStringList({"库存不足，请重新输入！", "库存不足，请重新输入！", "销售商品成功！"}));
    EXPECT_EQ(productField("A1", "销售数量||','||销售金额||','||库存数量||','||库存金额"), "10.0,100.0,0.0,0.0");
    EXPECT_EQ(lineField(7, "销售数量||','||销售金额||','||销售利润"), "1.0,10.0,4.0");
}

// A sale refused for any other reason (here the disk) leaves the window open
// with what was typed, the stock shown as it is now, and the same 销售 then
// sells.
TEST_F(Sales, ASaleRefusedOtherwiseKeepsWhatWasTypedAndShowsTheStockAsItIsNow) {
    pickProduct(1);
    sell([&] {
        TXsspForm& f = sale();
        retype(f.Edit1, "10");
        retype(f.Edit2, "2");
        f.Edit5->setText("张三");
        store->exec(QString::fromUtf8(kOtherSoldOneA1));
        Store::setWriteHook([] { throw EDatabaseError("磁盘已满"); });
        f.SpeedButton1->click();
        Store::setWriteHook(nullptr);
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.Edit1->text(), "10");
        EXPECT_EQ(f.Edit2->text(), "2");
        EXPECT_EQ(f.Edit4->text(), "20");
        EXPECT_EQ(f.Edit5->text(), "张三");
        EXPECT_EQ(f.Edit3->text(), "4");
        f.SpeedButton1->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(texts(), QStringList({"磁盘已满.", "销售商品成功！"}));
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), "8.0,2.0");
    // The newest line (a server spends a key on the insert that failed).
    EXPECT_EQ(store->scalar("select 销售数量||客户姓名 from xsmx order by rowid desc limit 1"), "2.0张三");
    EXPECT_EQ(lineCount(), "7");
}

// A product another till deleted while the sale window was open: nothing is
// left to sell; the window closes and the main grid no longer shows it.
TEST_F(Sales, ASaleOfAProductAnotherTillDeletedClosesTheWindow) {
    pickProduct(1);
    const int products = MainForm->ADOQuery1.RecordCount();
    sell([&] {
        store->exec("delete from jxc where 商品编号 = 'A1'");
        sale().SpeedButton1->click();
        EXPECT_FALSE(sale().isVisible());
    });
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains("该商品已被其他窗口或程序删除，销售没有保存")) << texts()[0].toStdString();
    EXPECT_EQ(lineCount(), "5");
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), products - 1);
}

// Another till corrected the same line: that is a conflict the cashier
// settles. The window shows the line as the other left it where the other
// changed it, keeps what was typed elsewhere, and a second 修改 writes that.
TEST_F(Sales, ACorrectionOfALineAnotherTillCorrectedShowsItAndGoesThroughTheSecondTime) {
    correct(LineA1, [&] {
        TXsspForm& f = sale();
        f.Edit5->setText("新客户");
        store->exec(
            "update xsmx set 销售数量 = 4, 销售金额 = 40, 销售利润 = 16 where rowid = 1;"
            "update jxc set 销售数量 = 4, 销售金额 = 40, 销售利润 = 16, 库存数量 = 6, 库存金额 = 36 "
            "where 商品编号 = 'A1'");
        f.SpeedButton2->click();
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.Edit1->text(), "10");
        EXPECT_EQ(f.Edit2->text(), "4");
        EXPECT_EQ(f.Edit4->text(), "40");
        EXPECT_EQ(f.Edit5->text(), "新客户");
        EXPECT_EQ(f.Edit6->text(), "139");
        EXPECT_EQ(f.Edit3->text(), "10");  // 6 on hand and the line's 4
        EXPECT_EQ(lineField(1, "销售数量||客户姓名"), "4.0王五") << "nothing written the first time";
        f.SpeedButton2->click();
        EXPECT_FALSE(f.isVisible());
    });
    ASSERT_EQ(texts().size(), 2);
    EXPECT_TRUE(texts()[0].startsWith("这条销售明细已被其他窗口或程序修改，本次修改没有保存"))
        << texts()[0].toStdString();
    EXPECT_EQ(texts()[1], "修改商品成功！");
    EXPECT_EQ(lineField(1, "销售数量||','||销售金额||','||客户姓名"), "4.0,40.0,新客户");
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), "4.0,6.0");
}

// A line another till deleted: nothing to correct; the window closes and
// the detail grid no longer shows it.
TEST_F(Sales, ACorrectionOfALineAnotherTillDeletedClosesTheWindow) {
    correct(LineA1, [&] {
        store->exec("delete from xsmx where rowid = 1");
        sale().SpeedButton2->click();
        EXPECT_FALSE(sale().isVisible());
    });
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains("该记录已被其他窗口或程序删除")) << texts()[0].toStdString();
    EXPECT_EQ(detail().ADOQuery1.RecordCount(), 4);
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), "5.0,5.0");
}

// A deletion of lines while another till sells the same product: both stand.
// A line the other till corrected is refused once, shows as it is now, and
// goes with the next 删除.
TEST_F(Sales, DeletingLinesWhileAnotherTillSellsAndCorrects) {
    showDetail();
    TXsmxForm& f = detail();
    store->exec(QString::fromUtf8(kOtherSoldOneA1));
    store->exec("update xsmx set 备注 = '改过' where rowid = 3");
    f.DBGridEh1->selectRow(LineA1);
    f.DBGridEh1->selectRow(Line21);
    user.answers = {platform::Answer::OK};
    f.SpeedButton5->click();
    // The last of the selection goes first: line 21 is refused, and the
    // deletion stops there.
    ASSERT_EQ(texts().size(), 2);
    EXPECT_TRUE(texts()[1].contains("已被其他窗口或程序修改，没有删除")) << texts()[1].toStdString();
    EXPECT_EQ(lineCount(), "6");
    EXPECT_EQ(lineField(3, "备注"), "改过");
    // The grid shows line 21 as it is now, still selected.
    EXPECT_EQ(detailColumn("备注").value(Line21), "改过");
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), "6.0,4.0");

    user.messages.clear();
    user.answers = {platform::Answer::OK};
    f.SpeedButton5->click();
    EXPECT_EQ(texts(), QStringList({"确定要删除选中的记录？"}));
    EXPECT_EQ(lineCount(), "4");  // both selected lines; the other's sale stays
    EXPECT_EQ(lineField(3, "count(*)"), "0");
    EXPECT_EQ(lineField(6, "销售数量"), "1.0");
    EXPECT_EQ(productField("A1", "销售数量||','||库存数量"), "6.0,4.0");
}

// --- a line whose key another sale took -----------------------------------------

// Another program deletes the last line (Q"1', key 5) and sells: on a file
// the new line takes key 5.
const char* kResoldA1 =
    "delete from xsmx where rowid = 5;"
    "insert into xsmx (商品编号, 商品名称, 单位, 销售日期, 销售单价, 销售数量, 销售金额, 销售利润) "
    "values ('A1', '螺丝', '个', '2015-06-30 00:00:00', 5.5, 1, 5.5, -0.5)";
const char* kResoldQuoteAnotherDay =
    "delete from xsmx where rowid = 5;"
    "insert into xsmx (商品编号, 商品名称, 商品规格, 商品型号, 单位, 销售日期, 销售单价, 销售数量, 销售金额, 销售利润) "
    "values ('Q\"1''', '引号', '', '', '个', '2015-06-30 00:00:00', 3, 1, 3, 1)";
const char* kQuoteDeleted = "delete from xsmx where rowid = 5";
// Another day is another sale: on a file it cannot be told from a sale of
// the same product that took the key.
const char* kQuoteGivenAnotherDay = "update xsmx set 销售日期 = '2015-06-30 00:00:00' where rowid = 5";

struct TakenCase {
    const char* name;
    const char* other;
    const char* keyNowHolds;  // the code of the line at key 5 on a file afterwards; empty: none
    bool beforeOpening;       // before 修改 in the detail window; else while the sale window is open
};
void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class TakenLines : public Sales {
protected:
    // Every line and product figure, to see that nothing was written.
    QString books() const {
        return store->scalar(
            "select group_concat(x, ';') from (select rowid || ':' || 商品编号 || ',' || 销售日期 || ',' || "
            "ifnull(销售数量, '') || ',' || ifnull(销售金额, '') || ',' || ifnull(销售利润, '') as x from xsmx "
            "union all select 商品编号 || ':' || ifnull(销售数量, '') || ',' || ifnull(销售金额, '') || ',' || "
            "ifnull(库存数量, '') from jxc)");
    }
};
class LineTaken : public TakenLines, public ::testing::WithParamInterface<TakenCase> {};

// The window opened on the Q"1' line: its correction finds the line gone,
// whether another sale holds its key or not, says so, closes and writes
// nothing; the other sale stays as it was sold.
TEST_P(LineTaken, ACorrectionTreatsTheLineAsGone) {
    const TakenCase& c = GetParam();
    QString afterOther;
    const auto otherProgram = [&] {
        store->exec(QString::fromUtf8(c.other));
        afterOther = books();
        if (!testserver::active()) {
            EXPECT_EQ(lineField(5, "商品编号"), *c.keyNowHolds ? QString::fromUtf8(c.keyNowHolds) : "<none>")
                << "as a file gives keys";
        }
    };
    showDetail();
    clickLine(LineQuote);
    if (c.beforeOpening) otherProgram();
    whileSaleWindowOpen([this] { detail().SpeedButton4->click(); },
                        [&] {
                            TXsspForm& f = sale();
                            EXPECT_EQ(f.Label18->text(), "Q\"1'");
                            if (!c.beforeOpening) otherProgram();
                            retype(f.Edit2, "2");
                            f.SpeedButton2->click();
                            EXPECT_FALSE(f.isVisible());
                        });
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains("该记录已被其他窗口或程序删除，本次修改没有保存")) << texts()[0].toStdString();
    EXPECT_EQ(user.messages[0].icon, platform::Icon::Stop);
    EXPECT_EQ(books(), afterOther);
    // On a file the grid shows what the key holds now, in the line's place.
    if (!testserver::active()) {
        EXPECT_EQ(detailColumn("商品编号").value(LineQuote), QString::fromUtf8(c.keyNowHolds));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, LineTaken,
    ::testing::Values(TakenCase{"AnotherProductsSaleTookTheKey", kResoldA1, "A1", false},
                      TakenCase{"AnotherProductsSaleTookTheKeyBeforeOpening", kResoldA1, "A1", true},
                      TakenCase{"ASaleOfTheSameProductOnAnotherDayTookTheKey", kResoldQuoteAnotherDay, "Q\"1'", false},
                      TakenCase{"AnotherTillGaveTheLineAnotherDay", kQuoteGivenAnotherDay, "Q\"1'", false},
                      TakenCase{"TheLineWasDeleted", kQuoteDeleted, "", false},
                      TakenCase{"TheLineWasDeletedBeforeOpening", kQuoteDeleted, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A deletion of the line whose key another sale took deletes neither: the
// line is gone, and the other sale is not the one the user chose.
TEST_F(TakenLines, DeletingTheLineDeletesNeither) {
    showDetail();
    detail().DBGridEh1->selectRow(LineQuote);
    store->exec(QString::fromUtf8(kResoldA1));
    const QString afterOther = books();
    user.answers = {platform::Answer::OK};
    detail().SpeedButton5->click();
    ASSERT_EQ(texts().size(), 2);
    EXPECT_TRUE(texts()[1].contains("该记录已被其他窗口或程序删除，没有删除")) << texts()[1].toStdString();
    EXPECT_EQ(books(), afterOther);
}

// Lines enough that those between the first and the last are read only when
// looked at: one another program deleted before then reads empty.
class ManyLines : public TakenLines {
protected:
    void fillStore() override {
        Sales::fillStore();
        store->exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
            "insert into xsmx (商品编号, 商品名称, 单位, 销售日期, 销售单价, 销售数量, 销售金额, 销售利润) "
            "select 'A1', '螺丝', '个', '2014-05-01 00:00:00', 10, 1, 10, 4 from n");
    }
};

TEST_F(ManyLines, CorrectingALineThatReadsEmptyTellsItIsGone) {
    showDetail();
    TADOQuery& lines = detail().ADOQuery1;
    ASSERT_EQ(lines.RecordCount(), 2005);
    // Between the first and the last lines, which the opening read.
    store->exec("delete from xsmx where rowid = 1000");
    const QString afterOther = books();
    // The line as the grid shows it once scrolled to: empty.
    int empty = -1;
    const int price = lines.fieldIndex("销售单价");
    for (int r = 0; r < lines.RecordCount() && empty < 0; ++r)
        if (lines.cellIsNull(r, price)) empty = r;
    ASSERT_GE(empty, 0) << "the deleted line reads empty";
    lines.SetRecNo(empty + 1);
    detail().SpeedButton4->click();
    EXPECT_TRUE(user.modalShown.empty());
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains("该记录已被其他窗口或程序删除，本次修改没有保存")) << texts()[0].toStdString();
    EXPECT_EQ(books(), afterOther);
    EXPECT_EQ(lines.RecordCount(), 2004);
}

TEST_F(Sales, CorrectionWithNoLinesIsRefused) {
    store->exec("delete from xsmx");
    detail().Button2->click();
    detail().SpeedButton4->click();
    EXPECT_EQ(texts(), QStringList({"修改销售明细为空！"}));
    EXPECT_TRUE(user.modalShown.empty());
}

// --- the sales lines read when first wanted ------------------------------------

// Every statement whose rows were read, from before start-up on.
class LazyDetail : public Sales {
protected:
    void SetUp() override {
        TADOQuery::setReadHook([this](const QString& sql, int rows) { reads.push_back({sql, rows}); });
        Sales::SetUp();
    }
    void TearDown() override {
        TADOQuery::setReadHook(nullptr);
        Sales::TearDown();
    }
    // Reads of every sales line.
    std::vector<int> wholeReads() const {
        std::vector<int> rows;
        for (const auto& [sql, n] : reads)
            if (sql == "select * from xsmx") rows.push_back(n);
        return rows;
    }
    std::vector<std::pair<QString, int>> reads;
};

TEST_F(LazyDetail, StartUpReadsNoSalesLineAndTheFirstShowingReadsThemOnce) {
    ASSERT_FALSE(reads.empty()) << "the read hook saw the start-up";
    for (const auto& [sql, n] : reads) EXPECT_FALSE(sql.contains("xsmx")) << sql.toStdString();
    EXPECT_FALSE(detail().ADOQuery1.rowsHeld());
    EXPECT_FALSE(detail().ADOQuery2.rowsHeld());

    showDetail();
    EXPECT_EQ(wholeReads(), std::vector<int>{5});
    // What a read at start-up shows: the store's rows in its order, and their sums.
    TADOConnection connection;
    connection.setConnectionString(detail().ADOConnection1.connectionString());
    TADOQuery eager(&connection);
    eager.SQL.Add("select * from xsmx");
    eager.Open();
    DBGridEh eagerGrid;
    DBGridEh* grid = detail().DBGridEh1;
    eagerGrid.setColumns(grid->columns());
    eagerGrid.setDataSet(&eager);
    ASSERT_EQ(eager.RecordCount(), 5);
    ASSERT_EQ(grid->view()->model()->rowCount(), eager.RecordCount());
    for (int col = 0; col < int(grid->columns().size()); ++col) {
        for (int row = 0; row < eager.RecordCount(); ++row)
            EXPECT_EQ(grid->cellText(row, col), eagerGrid.cellText(row, col)) << row << ',' << col;
        EXPECT_EQ(grid->footerText(col), eagerGrid.footerText(col)) << col;
    }
    EXPECT_EQ(grid->footerText(7), "10.5");
    EXPECT_EQ(grid->footerText(8), "61");
    EXPECT_EQ(grid->footerText(9), "19.375");
    EXPECT_EQ(detail().ADOQuery1.RecNo(), 1);

    detail().close();
    showDetail();
    EXPECT_EQ(wholeReads(), std::vector<int>{5});
}

// A command that needs the sales lines before the window was ever shown
// reads them once and leaves the window showing what it would have shown.
struct BeforeShowingCase {
    const char* name;
    std::function<void(LazyDetail&)> command;
    std::vector<const char*> codes;  // the lines shown afterwards
    const char* quantity;            // their 销售数量 sum
    const char* message;
    size_t wholeReads;  // reads of every line, by the command and the showing
};

void PrintTo(const BeforeShowingCase& c, std::ostream* os) { *os << c.name; }

class BeforeShowing : public LazyDetail, public ::testing::WithParamInterface<BeforeShowingCase> {
public:
    using LazyDetail::detail;
    using LazyDetail::pickProduct;
    using LazyDetail::sale;
    using LazyDetail::sell;
    using LazyDetail::whileSaleWindowOpen;
    platform::ScriptedInteraction& scripted() { return user; }
};

TEST_P(BeforeShowing, CommandWorksOnTheLinesOfStartUp) {
    const BeforeShowingCase& c = GetParam();
    c.command(*this);
    EXPECT_EQ(texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    showDetail();
    EXPECT_EQ(wholeReads().size(), c.wholeReads);
    QStringList codes;
    for (const char* code : c.codes) codes << QString::fromUtf8(code);
    EXPECT_EQ(detailColumn("商品编号"), codes);
    EXPECT_EQ(detail().DBGridEh1->view()->model()->rowCount(), codes.size());
    EXPECT_EQ(detail().DBGridEh1->footerText(7), c.quantity);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BeforeShowing,
    ::testing::Values(BeforeShowingCase{"Sale",
                                        [](LazyDetail& t) {
                                            auto& b = static_cast<BeforeShowing&>(t);
                                            b.pickProduct(1);
                                            b.sell([&] {
                                                retype(b.sale().Edit2, "2");
                                                b.sale().SpeedButton1->click();
                                            });
                                        },
                                        {"A1", "1", "21", "GONE", "Q\"1'", "A1"},
                                        "12.5",
                                        "销售商品成功！",
                                        1},
                      BeforeShowingCase{"Correction",
                                        [](LazyDetail& t) {
                                            auto& b = static_cast<BeforeShowing&>(t);
                                            b.whileSaleWindowOpen([&] { b.detail().SpeedButton4->click(); },
                                                                  [&] {
                                                                      retype(b.sale().Edit2, "3");
                                                                      b.sale().SpeedButton2->click();
                                                                  });
                                        },
                                        {"A1", "1", "21", "GONE", "Q\"1'"},
                                        "8.5",
                                        "修改商品成功！",
                                        1},  // the reconnect after it reads only the corrected line
                      BeforeShowingCase{"Deletion",
                                        [](LazyDetail& t) {
                                            auto& b = static_cast<BeforeShowing&>(t);
                                            b.detail().DBGridEh1->selectRow(LineA1);
                                            b.scripted().answers = {platform::Answer::OK};
                                            b.detail().SpeedButton5->click();
                                        },
                                        {"1", "21", "GONE", "Q\"1'"},
                                        "5.5",
                                        "确定要删除选中的记录？",
                                        1},
                      BeforeShowingCase{"Export",
                                        [](LazyDetail& t) {
                                            auto& b = static_cast<BeforeShowing&>(t);
                                            b.scripted().saveAnswers.push_back(QDir::current().filePath("明细"));
                                            b.detail().SpeedButton2->click();
                                            EXPECT_TRUE(QFile::exists(QDir::current().filePath("明细.xls")));
                                        },
                                        {"A1", "1", "21", "GONE", "Q\"1'"},
                                        "10.5",
                                        "数据导出成功！",
                                        1},
                      BeforeShowingCase{"Search",
                                        [](LazyDetail& t) {
                                            auto& b = static_cast<BeforeShowing&>(t);
                                            b.detail().Edit5->setText("李四");
                                            b.detail().Button1->click();
                                        },
                                        {"1", "21"},
                                        "3.5",
                                        "",
                                        0}),  // the search replaces the statement unread
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
