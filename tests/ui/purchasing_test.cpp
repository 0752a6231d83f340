// Purchasing as the user meets it: the product entry window for new products
// and corrections, the purchase amount, and the deletion of marked products.
#include "tests/ui/AppFixture.h"
#include "tests/engine/LocalTimeZone.h"
#include "tests/engine/ShortDateText.h"

#include "db/access/ConnectionString.h"
#include "platform/DBGridEh.h"
#include "platform/StatusBar.h"
#include "purchasing/XzspUnit.h"
#include "sales/XsmxUnit.h"

#include <QAction>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// P1 has a three-decimal price, P2 has sales, P3 and P4 none; P2 and P3
// have sales lines.
const char* kProducts =
    "insert into jxc (商品编号,商品名称,商品规格,商品型号,单位,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,"
    "销售利润,库存数量,库存金额,供货厂商,供货电话,备注) values "
    "('P1','矿泉水','550ml','怡宝','瓶','2014-01-01 00:00:00',12.345,2.5,30.8625,0,0,null,2.5,30.8625,'深圳水厂','0755-1','冰'),"
    "('P2','方便面','5连包','康师傅','袋','2014-01-31 00:00:00',1.5,10,15,2,5,2,8,12,'天津食品','022-2',''),"
    "('P3','矿泉水','1.5L','农夫','瓶','2014-02-01 00:00:00',3,4,12,0,0,null,4,12,'杭州水厂','0571-3',''),"
    "('P4','火腿肠','10支','双汇','包','2014-02-03 00:00:00',8,5,40,0,0,null,5,40,'漯河','0395-4','')";
// Three sales lines: one for P2 and two for P3; P1 and P4 have none.
const char* kSales =
    "insert into xsmx (商品编号,商品名称,销售日期,销售单价,销售数量,销售金额) values "
    "('P2','方便面','2014-02-01 00:00:00',2.5,2,5),('P3','矿泉水','2014-02-02 00:00:00',4,1,4),"
    "('P3','矿泉水','2014-02-03 00:00:00',4,1,4)";

// The day the product entry window's clock is pinned to.
const QDate kToday(2015, 6, 30);
// The same day in each short-date form; shortDate picks the one matching the locale's date format.
const ShortDateTexts kTodayShown{"2015/6/30", "6/30/15", "30.06.15", "30.06.2015", "2015-06-30"};

// The number columns as the store holds them after a save.
const char* kFigures[] = {"进货单价", "进货数量", "进货金额", "销售数量", "销售金额", "库存数量", "库存金额"};

// One key stroke as the window system delivers it: press, then release.
void stroke(QWidget* w, int key, const QString& text = {}) {
    // Both press and release are sent, because the amount is recomputed on key release, not on
    // press.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void type(QLineEdit* field, const QString& keys) {
    for (QChar c : keys) {
        // The key code is the character's upper-case code, as Qt uses for letters and digits; the
        // text carries the character itself, which is what the field inserts.
        int key = c.toUpper().unicode();
        if (c == u'.') key = Qt::Key_Period;
        stroke(field, key, QString(c));
    }
}

// Character 8 is the backspace that the key delivers as text.
void backspace(QLineEdit* field) { stroke(field, Qt::Key_Backspace, QString(QChar(8))); }

// A field's whole text replaced by typing, as the user does after selecting it.
void retype(QLineEdit* field, const QString& keys) {
    // The selection makes the typed keys replace the old text instead of adding to it.
    field->selectAll();
    type(field, keys);
}

class Purchasing : public AppFixture {
protected:
    void fillStore() override {
        // Products go in before their sales lines.
        store->exec(QString::fromUtf8(kProducts));
        store->exec(QString::fromUtf8(kSales));
    }

    void SetUp() override {
        AppFixture::SetUp();
        // The window's clock is pinned, so the default date on a new product is known.
        XzspForm->today = [] { return kToday; };
    }

    // Runs `command`, which is to show the product entry window once, and
    // `act` on the window while it is shown.
    void whileOpen(const std::function<void()>& command, const std::function<void(TXzspForm&)>& act) {
        int runs = 0;
        // The hook runs act while the window is shown; an ASSERT inside it returns from the lambda
        // only.
        user.onModal = [&runs, &act](QWidget* w) {
            ++runs;
            ASSERT_EQ(w, XzspForm);
            act(*XzspForm);
        };
        command();
        // Cleared so a later showing cannot call act through references to this call's locals.
        user.onModal = nullptr;
        EXPECT_EQ(runs, 1) << "the product entry window was to open once";
    }
    void whileOpen(QAbstractButton* button, const std::function<void(TXzspForm&)>& act) {
        whileOpen([button] { button->click(); }, act);
    }
    void whileOpen(QAction* menuItem, const std::function<void(TXzspForm&)>& act) {
        whileOpen([menuItem] { menuItem->trigger(); }, act);
    }

    // One column of the product table as the store holds it now, read afresh
    // on a connection of the test's own; "<null>" for no value.
    QStringList stored(const char* field) const {
        // A connection of its own, so the values come from the store and not from the grid's
        // loaded rows.
        TADOConnection connection;
        connection.setConnectionString(connstr::shortForm());
        TADOQuery q(&connection);
        q.SQL.Add(QStringLiteral("select * from jxc"));
        q.Open();
        const int col = q.fieldIndex(QString::fromUtf8(field));
        QStringList out;
        // Null is checked before the text, so a null stays apart from an empty string.
        for (int r = 0; r < q.RecordCount(); ++r) out << (q.cellIsNull(r, col) ? "<null>" : q.cellText(r, col));
        return out;
    }
    // The figures of the last stored product, in the order of kFigures.
    QStringList lastFigures() const {
        QStringList out;
        // value() on an empty column yields an empty string where an index would fail.
        for (const char* f : kFigures) out << stored(f).value(stored(f).size() - 1);
        return out;
    }
    int storedCount(const char* table) const { return store->scalar(QString("select count(*) from ") + table).toInt(); }
};

// No fillStore override here, so the store keeps the product table without the rows of kProducts.
class EmptyProducts : public AppFixture {};

// ---- the window -------------------------------------------------------------

TEST_F(Purchasing, WindowIsLaidOutAsAFixedDialogWithTheFieldsInFocusOrder) {
    TXzspForm& f = *XzspForm;
    EXPECT_EQ(f.windowTitle(), "进货管理");
    // min equal to max fixes the size, so the window cannot be resized.
    EXPECT_EQ(f.size(), QSize(443, 248));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_EQ(f.Panel1->geometry(), QRect(0, 0, 443, 49));
    EXPECT_EQ(f.Label1->text(), "进货管理   新增商品");
    EXPECT_EQ(f.Label1->pos(), QPoint(16, 15));
    EXPECT_TRUE(f.Label1->font().bold());
    EXPECT_EQ(f.Label1->font().pixelSize(), 19);
    EXPECT_EQ(f.Label2->text(), "@");
    EXPECT_EQ(f.Label2->geometry(), QRect(104, 12, 21, 24));
    EXPECT_EQ(f.SpeedButton1->geometry(), QRect(296, 13, 50, 22));
    EXPECT_EQ(f.SpeedButton3->geometry(), f.SpeedButton1->geometry());
    EXPECT_EQ(f.SpeedButton2->geometry(), QRect(360, 13, 50, 22));
    for (QToolButton* b : {f.SpeedButton1, f.SpeedButton2, f.SpeedButton3}) {
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(b->text().contains('&'));
    }
    EXPECT_EQ(f.Edit1->geometry(), QRect(88, 16, 121, 21));
    // Rows are 24 pixels apart from y 16: the sixth row is at 16 + 5 * 24 = 136, the third at 64.
    EXPECT_EQ(f.Edit11->geometry(), QRect(288, 16 + 5 * 24, 121, 21));
    EXPECT_EQ(f.DateTimePicker1->geometry(), QRect(288, 16 + 2 * 24, 121, 21));
    EXPECT_EQ(f.Panel2->mapTo(&f, QPoint(0, 0)).y(), 49);
    EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, 226, 443, 22));
    EXPECT_EQ(f.StatusBar1->panelCount(), 0);
    EXPECT_TRUE(f.Edit8->isReadOnly());
    // The packed colour value is split into bytes: the low byte is red, the next green, the high
    // byte blue.
    EXPECT_EQ(f.Edit8->palette().color(QPalette::Base), QColor(4227327 & 0xFF, (4227327 >> 8) & 0xFF, 4227327 >> 16));
}

TEST_F(Purchasing, TabWalksTheFieldsInOrderFromTheFirst) {
    // Focus left in a later field shows that opening moves it back to Edit1.
    XzspForm->Edit9->setFocus();  // where a previous entry left it
    whileOpen(MainForm->SpeedButton8, [&](TXzspForm& f) {
        // The window is activated so that focusWidget follows the Tab keys.
        f.activateWindow();
        QApplication::processEvents();
        // The order ends at Edit1 again: Tab from the last field wraps around.
        const std::vector<QWidget*> order = {f.Edit1,           f.Edit2,  f.Edit3, f.Edit4, f.Edit5,
                                             f.DateTimePicker1, f.Edit6,  f.Edit7, f.Edit8, f.Edit9,
                                             f.Edit10,          f.Edit11, f.Edit1};
        std::vector<QWidget*> walked = {f.focusWidget()};
        for (size_t i = 1; i < order.size(); ++i) {
            // The date picker takes Tab to leave, not to step through its sections.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // Each Tab goes to whatever has focus now, as the user's key would.
            QApplication::sendEvent(f.focusWidget(), &tab);
            walked.push_back(f.focusWidget());
        }
        EXPECT_EQ(walked, order);
    });
}

// ---- new products -----------------------------------------------------------

struct Opener {
    const char* name;
    void (*trigger)();
};

// Names each parameter in gtest's output by the Opener's name.
void PrintTo(const Opener& o, std::ostream* os) { *os << o.name; }

class OpenNew : public Purchasing, public ::testing::WithParamInterface<Opener> {};

TEST_P(OpenNew, AlwaysResetsTheFieldsToADefaultProductOfToday) {
    TXzspForm& f = *XzspForm;
    // Whatever a correction left behind.
    f.Label1->setText("进货管理   修改");
    f.SpeedButton1->hide();
    f.SpeedButton3->show();
    for (QLineEdit* e :
         {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit6, f.Edit7, f.Edit8, f.Edit9, f.Edit10, f.Edit11})
        e->setText("x");
    f.DateTimePicker1->setDate(QDate(2001, 2, 3));

    bool shown = false;
    whileOpen(GetParam().trigger, [&](TXzspForm& f) {
        shown = f.isVisible();
        EXPECT_EQ(f.Label1->text(), "进货管理   新增商品");
        EXPECT_FALSE(f.SpeedButton1->isHidden());
        EXPECT_TRUE(f.SpeedButton3->isHidden());
        for (QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit9, f.Edit10, f.Edit11})
            EXPECT_TRUE(e->text().isEmpty());
        // A new product starts at price 0, quantity 1 and amount 0.
        EXPECT_EQ(f.Edit6->text(), "0");
        EXPECT_EQ(f.Edit7->text(), "1");
        EXPECT_EQ(f.Edit8->text(), "0");
        EXPECT_EQ(f.DateTimePicker1->date(), kToday);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(user.modalShown.size(), 1u);
    EXPECT_TRUE(user.messages.empty());
}

// The last argument names each instance after its Opener.
INSTANTIATE_TEST_SUITE_P(Commands, OpenNew,
                         ::testing::Values(Opener{"LargeButton", [] { MainForm->SpeedButton8->click(); }},
                                           Opener{"PurchasingMenu", [] { MainForm->N1->trigger(); }},
                                           Opener{"GridMenu", [] { MainForm->N16->trigger(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Purchasing, SavingAtOnceStoresTheDefaultProductAndAgainAnotherWhileTheWindowStaysOpen) {
    whileOpen(MainForm->SpeedButton8, [&](TXzspForm& f) {
        // The first save already stores the default product; the window stays open for the next
        // one.
        f.SpeedButton1->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 5);  // the new row is current
        // 22.5 is the purchase quantities 2.5 + 10 + 4 + 5 of the four seeded rows plus the new
        // product's default 1.
        EXPECT_EQ(MainForm->DBGridEh1->footerText(7), "22.5");
        f.SpeedButton1->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 6);
    });
    EXPECT_TRUE(user.messages.empty());
    ASSERT_EQ(storedCount("jxc"), 6);
    // Defaults in kFigures order: price 0, quantity 1, amount 0, nothing sold, stock 1, stock
    // value 0.
    const QStringList defaults = {"0", "1", "0", "0", "0", "1", "0"};
    for (size_t i = 0; i < std::size(kFigures); ++i)
        EXPECT_EQ(stored(kFigures[i]).mid(4), QStringList({defaults[int(i)], defaults[int(i)]})) << kFigures[i];
    EXPECT_EQ(stored("商品编号").mid(4), QStringList({"", ""}));
    EXPECT_EQ(stored("销售利润").mid(4), QStringList({"<null>", "<null>"}));
    EXPECT_EQ(stored("进货日期").mid(4).value(0), shortDate(kTodayShown));
    // After closing, the grid is read afresh from its first row.
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 6);
    EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 1);
}

TEST_F(Purchasing, TypedPriceAndQuantityGiveTheAmountAndTheStock) {
    whileOpen(MainForm->N1, [&](TXzspForm& f) {
        type(f.Edit1, "P9");
        type(f.Edit2, "酱油");
        f.DateTimePicker1->setDate(QDate(2014, 3, 4));
        // A price of 5 with the default quantity 1 gives the amount 5; the quantity 4 then makes
        // it 20.
        retype(f.Edit6, "5");
        EXPECT_EQ(f.Edit8->text(), "5");
        retype(f.Edit7, "4");
        EXPECT_EQ(f.Edit8->text(), "20");
        type(f.Edit11, "备注");
        f.SpeedButton1->click();
        // Reset for the next product; the date stays.
        EXPECT_TRUE(f.Edit1->text().isEmpty());
        EXPECT_TRUE(f.Edit11->text().isEmpty());
        EXPECT_EQ(f.Edit6->text(), "0");
        EXPECT_EQ(f.Edit7->text(), "1");
        EXPECT_EQ(f.Edit8->text(), "0");
        EXPECT_EQ(f.DateTimePicker1->date(), QDate(2014, 3, 4));
    });
    // The stock equals the quantity bought, 4, and its value the amount, 20, since nothing was
    // sold.
    EXPECT_EQ(lastFigures(), QStringList({"5", "4", "20", "0", "0", "4", "20"}));
    EXPECT_EQ(stored("商品编号").last(), "P9");
    EXPECT_EQ(stored("商品名称").last(), "酱油");
    EXPECT_EQ(stored("进货日期").last(), shortDate({"2014/3/4", "3/4/14", "04.03.14", "04.03.2014", "2014-03-04"}));
    EXPECT_EQ(stored("备注").last(), "备注");
    // The raw stored value is midnight of the chosen day.
    EXPECT_EQ(store->scalar("select 进货日期 from jxc where 商品编号 = 'P9'"), "2014-03-04 00:00:00");
}

// Where daylight saving starts at midnight, the product is stored on the
// chosen day, never without a date, and its correction opens on that day.
TEST_F(Purchasing, AProductBoughtOnADayWithoutALocalMidnightKeepsItsDay) {
    LocalTimeZone zone("America/Sao_Paulo");
    // Skipped where the zone data lack the missing midnight.
    if (!LocalTimeZone::midnightMissing(saoPauloGapDay())) GTEST_SKIP() << "no time zone data";
    whileOpen(MainForm->N1, [&](TXzspForm& f) {
        type(f.Edit1, "DST");
        f.DateTimePicker1->setDate(saoPauloGapDay());
        f.SpeedButton1->click();
    });
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(store->scalar("select 进货日期 from jxc where 商品编号 = 'DST'"), "2018-11-04 00:00:00");
    MainForm->ADOQuery1.Last();
    // N2 corrects the current row, here the last one just saved.
    whileOpen(MainForm->N2, [&](TXzspForm& f) { EXPECT_EQ(f.DateTimePicker1->date(), saoPauloGapDay()); });
}

TEST_F(Purchasing, EmptiedQuantityKeepsTheAmountAndStoresNoQuantityNorStock) {
    whileOpen(MainForm->SpeedButton8, [&](TXzspForm& f) {
        retype(f.Edit6, "5");
        ASSERT_EQ(f.Edit8->text(), "5");
        // The cursor goes to the end, so the backspace removes the only digit of the default 1.
        f.Edit7->end(false);
        backspace(f.Edit7);
        EXPECT_TRUE(f.Edit7->text().isEmpty());
        // The amount keeps its last value when the quantity is empty.
        EXPECT_EQ(f.Edit8->text(), "5");
        f.SpeedButton1->click();
    });
    // Quantity and stock are stored as null while the amount and stock value keep 5.
    EXPECT_EQ(lastFigures(), QStringList({"5", "<null>", "5", "0", "0", "<null>", "5"}));
}

TEST_F(Purchasing, OnlyAllElevenFieldsEmptyAreRefused) {
    whileOpen(MainForm->SpeedButton8, [&](TXzspForm& f) {
        // Emptying the three defaulted figures makes all eleven fields empty.
        f.Edit6->clear();
        f.Edit7->clear();
        f.Edit8->clear();
        f.SpeedButton1->click();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "新增商品不能为空！");
        EXPECT_EQ(user.messages[0].caption, "提示");
        EXPECT_EQ(user.messages[0].owner, XzspForm);
        EXPECT_EQ(user.messages[0].icon, platform::Icon::None);
        EXPECT_EQ(storedCount("jxc"), 4);
        // A refused save changes no field.
        EXPECT_TRUE(f.Edit6->text().isEmpty());  // left as they were

        // A single space counts as content, so the save goes through without another box.
        f.Edit10->setText(" ");  // any text at all will do
        f.SpeedButton1->click();
        EXPECT_EQ(user.messages.size(), 1u);
    });
    EXPECT_EQ(storedCount("jxc"), 5);
    // Figure fields left empty are stored as null; the sold figures are 0.
    EXPECT_EQ(lastFigures(), QStringList({"<null>", "<null>", "<null>", "0", "0", "<null>", "<null>"}));
}

// ---- the purchase amount ----------------------------------------------------

struct AmountCase {
    const char* name;
    const char* price;
    const char* quantity;
    // The typed key goes to the end of the quantity, after the text set before it.
    const char* key;     // typed into 进货数量 at its end
    const char* amount;  // 进货金额 afterwards
};

void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class PurchaseAmount : public Purchasing, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(PurchaseAmount, FollowsEveryKeyReleaseInTheQuantity) {
    const AmountCase& c = GetParam();
    whileOpen(MainForm->SpeedButton8, [&](TXzspForm& f) {
        // Seeded so a case that leaves the amount untouched shows "before".
        f.Edit8->setText("before");
        f.Edit6->setText(c.price);
        f.Edit7->setText(c.quantity);
        f.Edit7->end(false);
        type(f.Edit7, c.key);
        EXPECT_EQ(f.Edit8->text(), c.amount);
    });
    EXPECT_TRUE(user.messages.empty());
}

// Traces: 12.5 × 3 = 37.5; a lone "." counts as 0; a refused 'a' or second '.' leaves the quantity
// at 3 or 1.5, yet the release still recomputes 2 × 3 = 6 and 2 × 1.5 = 3; an empty price leaves
// "before"; 123456789 × 1000000000 = 1.23456789E17.
INSTANTIATE_TEST_SUITE_P(Figures, PurchaseAmount,
                         ::testing::Values(AmountCase{"PlainProduct", "12.5", "", "3", "37.5"},
                                           AmountCase{"NoRoundingOfItsOwn", "0.1", "", "3", "0.3"},
                                           AmountCase{"ThreeDecimalsStay", "2.675", "", "1", "2.675"},
                                           AmountCase{"LonePointIsZero", ".", "", "5", "0"},
                                           AmountCase{"RefusedLetterStillRecomputes", "2", "3", "a", "6"},
                                           AmountCase{"SecondPointRefusedStillRecomputes", "2", "1.5", ".", "3"},
                                           AmountCase{"EmptyPriceKeepsTheAmount", "", "", "4", "before"},
                                           AmountCase{"LargeIsScientific", "123456789", "100000000", "0",
                                                      "1.23456789E17"},
                                           AmountCase{"SmallIsScientific", "0.00002", "", "1", "2E-5"},
                                           AmountCase{"TenThousandthIsFixed", "0.0001", "", "1", "0.0001"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Purchasing, PriceKeysRecomputeTooAndAPastedNonNumberShowsTheErrorAndKeepsTheAmount) {
    whileOpen(MainForm->SpeedButton8, [&](TXzspForm& f) {
        f.Edit7->setText("4");
        retype(f.Edit6, "2.5");
        EXPECT_EQ(f.Edit6->text(), "2.5");
        // 2.5 × 4 = 10: keys in the price recompute the amount as keys in the quantity do.
        EXPECT_EQ(f.Edit8->text(), "10");
        // Both keys are refused, but each release still recomputes.
        type(f.Edit6, "-x");  // refused, but recomputed
        EXPECT_EQ(f.Edit6->text(), "2.5");
        EXPECT_TRUE(user.messages.empty());

        // Set directly, the comma passes no key filter; the next key makes "2,51", whose
        // conversion fails with a Stop box and leaves the amount at 10.
        f.Edit6->setText("2,5");  // pasted
        type(f.Edit6, "1");
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "'2,51' is not a valid floating point value.");
        EXPECT_EQ(user.messages[0].icon, platform::Icon::Stop);
        EXPECT_EQ(f.Edit8->text(), "10");
    });
}

// ---- a save that stops half-way ----------------------------------------------

struct HalfWayCase {
    const char* name;
    bool correction;
    // Selects which of the window's fields gets the bad figure.
    QLineEdit* TXzspForm::*field;
    const char* column;
};

void PrintTo(const HalfWayCase& c, std::ostream* os) { *os << c.name; }

class HalfWay : public Purchasing, public ::testing::WithParamInterface<HalfWayCase> {};

TEST_P(HalfWay, ShowsTheColumnsErrorStoresNothingNowOrLaterAndKeepsTheFields) {
    const HalfWayCase& c = GetParam();
    // The names before the failed save, to show that nothing reaches the store.
    const QStringList names = stored("商品名称");
    const auto open = [&c] {
        // N2 corrects the current row, the first one after loading.
        if (c.correction) MainForm->N2->trigger();
        else MainForm->SpeedButton8->click();
    };
    whileOpen(open, [&](TXzspForm& f) {
        f.Edit2->setText("半截");
        (f.*c.field)->setText("12abc");
        QToolButton* save = c.correction ? f.SpeedButton3 : f.SpeedButton1;
        save->click();
        ASSERT_EQ(user.messages.size(), 1u);
        // The message names the column whose conversion failed.
        EXPECT_EQ(user.messages[0].text.toStdString(),
                  std::string("'12abc' is not a valid floating point value for field '") + c.column + "'");
        EXPECT_EQ(user.messages[0].caption, platform::applicationTitle());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Edit2->text(), "半截");
        EXPECT_EQ((f.*c.field)->text(), "12abc");
        // Back in browse state with the four rows, so no half-filled row is left pending.
        EXPECT_EQ(MainForm->ADOQuery1.state(), TADOQuery::State::Browse);
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 4);
        // A later move or post brings nothing half-filled into the store.
        MainForm->ADOQuery1.First();
        // A post in browse state must write nothing either.
        MainForm->ADOQuery1.Post();
        EXPECT_EQ(stored("商品名称"), names);

        // Put right, the next save writes every field again.
        (f.*c.field)->setText("3");
        save->click();
        // A correction's successful save shows its own box, a new product's save shows none.
        EXPECT_EQ(user.messages.size(), c.correction ? 2u : 1u);
    });
    QStringList expected = names;
    // A correction replaces the first row's name; a new product adds one.
    if (c.correction) expected[0] = "半截";
    else expected << "半截";
    EXPECT_EQ(stored("商品名称"), expected);
}

INSTANTIATE_TEST_SUITE_P(Saves, HalfWay,
                         ::testing::Values(HalfWayCase{"NewPrice", false, &TXzspForm::Edit6, "进货单价"},
                                           HalfWayCase{"NewQuantity", false, &TXzspForm::Edit7, "进货数量"},
                                           HalfWayCase{"CorrectedPrice", true, &TXzspForm::Edit6, "进货单价"},
                                           HalfWayCase{"CorrectedQuantity", true, &TXzspForm::Edit7, "进货数量"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- leaving ------------------------------------------------------------------

TEST_F(Purchasing, LeavingRereadsTheProductsFromTheFirstRowAndKeepsTheSearchFields) {
    for (bool byButton : {true, false}) {
        // The search leaves the two rows named 矿泉水, with the last one current.
        MainForm->Edit2->setText("矿泉水");
        MainForm->Button1->click();
        ASSERT_EQ(MainForm->ADOQuery1.RecordCount(), 2);
        MainForm->ADOQuery1.Last();
        // Changed directly in the store, so only a rereading grid can show the new name.
        store->exec("update jxc set 商品名称 = '新名' where 商品编号 = 'P4'");
        whileOpen(MainForm->SpeedButton8, [&](TXzspForm& f) {
            // Both the leave button and closing the window must behave alike.
            if (byButton) f.SpeedButton2->click();
            else f.close();
            EXPECT_FALSE(f.isVisible());
        });
        // Rereading drops the search: all four rows, from the first, though the search text stays.
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 4) << byButton;
        EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 1);
        EXPECT_EQ(column("商品名称").last(), "新名");
        EXPECT_EQ(MainForm->Edit2->text(), "矿泉水");
        EXPECT_TRUE(MainForm->isVisible());
    }
    EXPECT_EQ(storedCount("jxc"), 4);
}

// ---- corrections --------------------------------------------------------------

TEST_F(Purchasing, CorrectionOpensWithTheFiguresToTwoDecimalsAndStoresThemUnchanged) {
    whileOpen(MainForm->N2, [&](TXzspForm& f) {
        EXPECT_EQ(f.Label1->text(), "进货管理   修改");
        EXPECT_TRUE(f.SpeedButton1->isHidden());
        EXPECT_FALSE(f.SpeedButton3->isHidden());
        EXPECT_EQ(f.Edit1->text(), "P1");
        EXPECT_EQ(f.Edit5->text(), "瓶");
        EXPECT_EQ(f.DateTimePicker1->date(), QDate(2014, 1, 1));
        // Figures are shown to two decimals: 12.345 as "12.35" and 30.8625 as "30.86".
        EXPECT_EQ(f.Edit6->text(), "12.35");
        EXPECT_EQ(f.Edit7->text(), "2.5");
        EXPECT_EQ(f.Edit8->text(), "30.86");
        EXPECT_EQ(f.Edit9->text(), "深圳水厂");
        EXPECT_EQ(f.Edit11->text(), "冰");
        f.SpeedButton3->click();
        EXPECT_FALSE(f.isVisible());
    });
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "修改进货商品成功！");
    EXPECT_EQ(user.messages[0].caption, "提示");
    EXPECT_EQ(user.messages[0].owner, XzspForm);
    // Not recomputed: the amount is the two-decimal text the window showed.
    EXPECT_EQ(stored("进货单价")[0], "12.35");
    EXPECT_EQ(stored("进货金额")[0], "30.86");
    EXPECT_EQ(stored("库存数量")[0], "2.5");
    EXPECT_EQ(stored("库存金额")[0], "30.86");
    EXPECT_EQ(stored("进货日期")[0], shortDate(days::k2014_01_01));
    EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 1);
}

TEST_F(Purchasing, CorrectionTakesTheFocusedRowNotTheMarkedOnes) {
    DBGridEh* grid = MainForm->DBGridEh1;
    // Row 3 is current while rows 0 and 3 are marked: only the current row is corrected.
    MainForm->ADOQuery1.SetRecNo(3);
    grid->selectRow(0);
    grid->selectRow(3);
    whileOpen(MainForm->N17, [&](TXzspForm& f) {
        EXPECT_EQ(f.Edit1->text(), "P3");
        f.Edit2->setText("矿泉水（大）");
        f.SpeedButton3->click();
    });
    EXPECT_EQ(stored("商品名称"), QStringList({"矿泉水", "方便面", "矿泉水（大）", "火腿肠"}));
    EXPECT_EQ(user.messages.size(), 1u);
}

struct StockCase {
    const char* name;
    int recNo;             // the product corrected
    const char* price;     // typed into 进货单价
    const char* quantity;  // typed into 进货数量
    QStringList figures;   // in the order of kFigures, row afterwards
};

void PrintTo(const StockCase& c, std::ostream* os) { *os << c.name; }

class CorrectedStock : public Purchasing, public ::testing::WithParamInterface<StockCase> {};

TEST_P(CorrectedStock, KeepsTheQuantityOnHandAndLeavesTheSalesAlone) {
    const StockCase& c = GetParam();
    MainForm->ADOQuery1.SetRecNo(c.recNo);
    whileOpen(MainForm->N2, [&](TXzspForm& f) {
        retype(f.Edit6, c.price);
        retype(f.Edit7, c.quantity);
        // Retyping nothing sends no key, so the backspace deletes the selection with a release
        // that recomputes.
        if (QString(c.quantity).isEmpty()) backspace(f.Edit7);
        f.SpeedButton3->click();
    });
    QStringList figures;
    for (const char* field : kFigures) figures << stored(field)[c.recNo - 1];
    EXPECT_EQ(figures, c.figures);
    // The profit is left as it was: 2 for P2, null for the others.
    EXPECT_EQ(stored("销售利润")[c.recNo - 1], c.recNo == 2 ? "2" : "<null>");
}

// Traces: P3 gets 2.5 × 6 = 15 and stock 6; P2 gets 1.2 × 12 = 14.4 and stock 12 − 2 sold = 10;
// emptied, P2 keeps the amount 1.2 × 10 = 12 from the price key, with quantity and stock null.
INSTANTIATE_TEST_SUITE_P(
    Products, CorrectedStock,
    ::testing::Values(
        StockCase{"WithoutSalesTheStockIsThePurchase", 3, "2.5", "6", {"2.5", "6", "15", "0", "0", "6", "15"}},
        StockCase{"WithSalesTheSoldQuantityIsKeptOff", 2, "1.2", "12", {"1.2", "12", "14.4", "2", "5", "10", "12"}},
        StockCase{"WithSalesAndNoQuantityTheStockIsEmpty",
                  2,
                  "1.2",
                  "",
                  {"1.2", "<null>", "12", "2", "5", "<null>", "<null>"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Purchasing, CorrectionOfARowWithoutAFigureStopsBeforeTheWindowOpens) {
    store->exec("update jxc set 进货数量 = null where 商品编号 = 'P4'");
    MainForm->Button2->click();
    MainForm->ADOQuery1.SetRecNo(4);
    // Preparing the window fails on the null quantity, so the window never opens.
    MainForm->N2->trigger();
    EXPECT_TRUE(user.modalShown.empty());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "'' is not a valid floating point value.");
    // What the preparation set before the failing figure stays.
    EXPECT_EQ(XzspForm->Label1->text(), "进货管理   修改");
    EXPECT_FALSE(XzspForm->SpeedButton3->isHidden());
    EXPECT_EQ(XzspForm->Edit1->text(), "P4");
    // Fields filled before the failing figure keep their values: the title, the button, the number
    // and the price 8.
    EXPECT_EQ(XzspForm->Edit6->text(), "8");
}

TEST_F(Purchasing, AProductWithoutADateOpensWithTodayRatherThanAnInventedDay) {
    store->exec("update jxc set 进货日期 = null where 商品编号 = 'P3'");
    MainForm->Button2->click();
    MainForm->ADOQuery1.SetRecNo(3);
    whileOpen(MainForm->N2, [&](TXzspForm& f) {
        // A null date opens on today's date and is saved as that day.
        EXPECT_EQ(f.DateTimePicker1->date(), kToday);
        f.SpeedButton3->click();
    });
    EXPECT_EQ(stored("进货日期")[2], shortDate(kTodayShown));
}

TEST_F(Purchasing, SavingACorrectionOfAnEmptiedTableIsRefusedAndTheWindowStaysOpen) {
    whileOpen(MainForm->N2, [&](TXzspForm& f) {
        while (MainForm->ADOQuery1.RecordCount() > 0) MainForm->ADOQuery1.Delete();
        f.SpeedButton3->click();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "当前修改进货商品为空！");
        EXPECT_EQ(user.messages[0].owner, XzspForm);
        EXPECT_TRUE(f.isVisible());
    });
    // The rows were deleted while the window was open; the refused save adds none back.
    EXPECT_EQ(storedCount("jxc"), 0);
}

TEST_F(EmptyProducts, CorrectingWithoutProductsIsRefusedByTheMainWindow) {
    // Both correction commands are refused by the main window itself, before the entry window is
    // prepared.
    for (QAction* command : {MainForm->N2, MainForm->N17}) {
        user.messages.clear();
        command->trigger();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "修改商品记录为空！");
        EXPECT_EQ(user.messages[0].owner, MainForm);
    }
    EXPECT_TRUE(user.modalShown.empty());
}

// ---- deletion -----------------------------------------------------------------

TEST_F(Purchasing, DeletingThreeMarkedRowsLeavesNoMarksAndTheirSalesLinesStay) {
    DBGridEh* grid = MainForm->DBGridEh1;
    // Rows 0 to 2 are P1, P2 and P3; with no queued answer the confirmation counts as OK.
    for (int row : {0, 1, 2}) grid->selectRow(row);
    MainForm->N3->trigger();
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "确定要删除选中的记录？");
    EXPECT_EQ(user.messages[0].icon, platform::Icon::Warning);
    EXPECT_EQ(user.messages[0].buttons, platform::Buttons::OKCancel);
    EXPECT_EQ(user.messages[0].owner, MainForm);
    EXPECT_EQ(column("商品编号"), QStringList({"P4"}));
    EXPECT_EQ(stored("商品编号"), QStringList({"P4"}));
    EXPECT_TRUE(grid->selectedRows().empty());
    // Only P4 remains, so the footer sum is its purchase quantity 5.
    EXPECT_EQ(grid->footerText(7), "5");
    EXPECT_EQ(storedCount("xsmx"), 3);
    // The sales window's query is reopened, so it reads the store afresh and still finds all three
    // lines.
    XsmxForm->ADOQuery1.Close();
    XsmxForm->ADOQuery1.Open();
    EXPECT_EQ(XsmxForm->ADOQuery1.RecordCount(), 3);
}

struct RefusedDeletion {
    const char* name;
    std::vector<int> marks;
    bool viaGridMenu;
    platform::Icon icon;  // of the one box shown
};

void PrintTo(const RefusedDeletion& c, std::ostream* os) { *os << c.name; }

class DeleteNothing : public Purchasing, public ::testing::WithParamInterface<RefusedDeletion> {};

TEST_P(DeleteNothing, WithoutMarksOrOnCancelNothingIsDeleted) {
    const RefusedDeletion& c = GetParam();
    // A current row alone is no mark: with no marks an information box with no owner is shown, and
    // with marks the queued Cancel refuses the warning.
    MainForm->ADOQuery1.SetRecNo(2);
    for (int row : c.marks) MainForm->DBGridEh1->selectRow(row);
    user.answers.push_back(platform::Answer::Cancel);
    (c.viaGridMenu ? MainForm->N18 : MainForm->N3)->trigger();
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].icon, c.icon);
    EXPECT_EQ(user.messages[0].caption, "提示");
    if (c.icon == platform::Icon::Information) {
        EXPECT_EQ(user.messages[0].text,
                  "请单击左边的序号选中一条记录或拖选一段记录，\n"
                  "也可以用Ctrl及Shift来进行多选，然后再删除信息。");
        EXPECT_EQ(user.messages[0].owner, nullptr);
    }
    EXPECT_EQ(storedCount("jxc"), 4);
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 4);
    // A refused deletion keeps the marks as they were.
    EXPECT_EQ(MainForm->DBGridEh1->selectedRows(), c.marks);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DeleteNothing,
    ::testing::Values(RefusedDeletion{"NoMarkButACurrentRow", {}, false, platform::Icon::Information},
                      RefusedDeletion{"NoMarkFromTheGridMenu", {}, true, platform::Icon::Information},
                      RefusedDeletion{"Cancelled", {1, 3}, false, platform::Icon::Warning},
                      RefusedDeletion{"CancelledFromTheGridMenu", {0}, true, platform::Icon::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Purchasing, GridMenuDeletesTheMarkedRowsToo) {
    // Marks in any order: rows 3 and 1 are P4 and P2, leaving P1 and P3.
    MainForm->DBGridEh1->selectRow(3);
    MainForm->DBGridEh1->selectRow(1);
    MainForm->N18->trigger();
    EXPECT_EQ(stored("商品编号"), QStringList({"P1", "P3"}));
    EXPECT_EQ(user.messages.size(), 1u);
}

}  // namespace
