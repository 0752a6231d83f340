// A barcode scanner at the counter types the code and Enter into 商品编号:
// 查询 runs, the one product of that code becomes current, and Enter in the
// grid sells it.
#include "tests/ui/AppFixture.h"
#include "tests/ui/FakePrinter.h"
#include "tests/ui/Keys.h"

#include "sales/ReceiptDesk.h"
#include "sales/XpszUnit.h"
#include "sales/receipt/ReceiptSettings.h"

#include "platform/DBGridEh.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

const char* kProducts =
    "insert into jxc (商品编号,商品名称,商品规格,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,库存数量,库存金额) "
    "values ('6901','纯净水','550ml','2014-01-01 00:00:00',2,20,40,0,0,20,40),"
    "('69','螺丝','M6','2014-01-02 00:00:00',6,10,60,0,0,10,60),"
    "('6902','垫片','M6','2014-01-03 00:00:00',1.5,5,7.5,0,0,5,7.5),"
    "('6902','垫片','M8','2014-01-04 00:00:00',1.5,5,7.5,0,0,5,7.5)";

class Scan : public AppFixture {
protected:
    void fillStore() override { store->exec(QString::fromUtf8(kProducts)); }
    void SetUp() override {
        AppFixture::SetUp();
        MainForm->activateWindow();
        QApplication::setActiveWindow(MainForm);
        QApplication::processEvents();
    }
    QWidget* gridView() const { return MainForm->DBGridEh1->view(); }
    QString currentCode() const { return MainForm->ADOQuery1.FieldByName(QStringLiteral("商品编号")).AsString(); }

    // A scan: the code typed into 商品编号, then Enter (the main keyboard's or the keypad's).
    void scan(QLineEdit* field, const QString& code, bool keypad = false) {
        field->setFocus();
        field->setText(code);
        QKeyEvent press(QEvent::KeyPress, keypad ? Qt::Key_Enter : Qt::Key_Return,
                        keypad ? Qt::KeypadModifier : Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &press);
    }
};

TEST_F(Scan, AScannedCodeFindsItsProductAndEnterSellsIt) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    scan(MainForm->Edit1, QStringLiteral("69"), true);
    // 查询 ran: every code holding 69; the one equal to it is current.
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 4);
    EXPECT_EQ(currentCode(), "69");
    EXPECT_TRUE(gridView()->hasFocus());

    int shown = 0;
    user.onModal = [&](QWidget* w) {
        ASSERT_EQ(w, XsspForm);
        ++shown;
        EXPECT_EQ(XsspForm->Label18->text(), "69");
        // The field the window gives the keyboard to as it comes up.
        EXPECT_EQ(XsspForm->focusWidget(), XsspForm->Edit1);
        keys::type(XsspForm->Edit1, QStringLiteral("8"));
        EXPECT_EQ(XsspForm->Edit4->text().toStdString(), "8") << XsspForm->Edit1->text().toStdString();
        XsspForm->SpeedButton1->click();
    };
    keys::stroke(gridView(), Qt::Key_Return);
    EXPECT_EQ(shown, 1);
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back().text, "销售商品成功！");
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT 销售单价 || ',' || 销售数量 FROM xsmx WHERE 商品编号 = '69'")),
              "8.0,1.0");
}

TEST_F(Scan, WithoutExactlyOneProductTheFieldKeepsTheFocusWithItsTextSelected) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    const struct {
        const char* name;
        int field;  // 0 = Edit1 (商品编号), 1 = Edit2 (商品名称)
        const char* text;
        int rows;
    } cases[] = {
        {"no product", 0, "7777", 0},
        {"two products of that code", 0, "6902", 2},
        {"a part of codes", 0, "690", 3},
        {"a name", 1, "垫片", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainForm->Edit1->clear();
        MainForm->Edit2->clear();
        QLineEdit* field = c.field == 0 ? MainForm->Edit1 : MainForm->Edit2;
        scan(field, QString::fromUtf8(c.text));
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), c.rows);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(user.modalShown.empty());
    }
}

TEST_F(Scan, EnterInEverySearchFieldRunsTheSearch) {
    QLineEdit* fields[] = {MainForm->Edit1, MainForm->Edit2, MainForm->Edit3,
                           MainForm->Edit4, MainForm->Edit5, MainForm->Edit6};
    const char* texts[] = {"6901", "螺丝", "M8", "x", "x", "x"};
    const int rows[] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        for (QLineEdit* f : fields) f->clear();
        MainForm->Button2->click();
        ASSERT_EQ(MainForm->ADOQuery1.RecordCount(), 4);
        scan(fields[i], QString::fromUtf8(texts[i]));
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), rows[i]);
    }
}

// Three products in stock under codes a scanner types, one of them in
// letters a scanner with Caps Lock on types in lower case.
const char* kCounterProducts =
    "insert into jxc (商品编号,商品名称,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,库存数量,库存金额) "
    "values ('6901','纯净水','2014-01-01 00:00:00',2,20,40,0,0,20,40),"
    "('P0005','铅笔','2014-01-02 00:00:00',1,30,30,0,0,30,30),"
    "('6902','垫片','2014-01-03 00:00:00',1.5,5,7.5,0,0,5,7.5),"
    "('0000','空货','2014-01-04 00:00:00',1,0,0,0,0,0,0),"
    "('A1','大写','2014-01-05 00:00:00',1,3,3,0,0,3,3),"
    "('a1','小写','2014-01-06 00:00:00',1,3,3,0,0,3,3)";

class Counter : public Scan {
protected:
    void fillStore() override { store->exec(QString::fromUtf8(kCounterProducts)); }

    // What a cashier does by keyboard alone: the code and Enter where the
    // keyboard is, Enter in the grid, then in the sale window the price,
    // Enter, the quantity, Enter.
    void sellByKeyboard(const QString& code, const QString& price, const QString& quantity) {
        keys::type(QApplication::focusWidget(), code);
        keys::stroke(QApplication::focusWidget(), Qt::Key_Return, QStringLiteral("\r"));
        ASSERT_TRUE(gridView()->hasFocus()) << code.toStdString();
        user.onModal = [&](QWidget*) {
            // The window's own focus: under the test's platform a modal
            // window shown by the script is not the active one.
            ASSERT_EQ(XsspForm->focusWidget(), XsspForm->Edit1);
            keys::type(XsspForm->Edit1, price);
            keys::stroke(XsspForm->Edit1, Qt::Key_Return, QStringLiteral("\r"));
            // On to the quantity, its "1" selected, so typing replaces it.
            ASSERT_EQ(XsspForm->focusWidget(), XsspForm->Edit2);
            EXPECT_EQ(XsspForm->Edit2->selectedText(), QStringLiteral("1"));
            keys::type(XsspForm->Edit2, quantity);
            keys::stroke(XsspForm->Edit2, Qt::Key_Return, QStringLiteral("\r"));
        };
        keys::stroke(gridView(), Qt::Key_Return, QStringLiteral("\r"));
        backToTheEventLoop();
    }

    // Where the program goes once a command is done: window activations
    // the command asked for take effect there, as on a desktop.
    static void backToTheEventLoop() { QCoreApplication::processEvents(); }
};

TEST_F(Counter, ThreeScansInARowEachSellItsOwnProduct) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    const struct {
        const char* scanned;
        const char* code;  // as the books hold it
        const char* price;
        const char* quantity;
    } sales[] = {{"6901", "6901", "3", "2"}, {"p0005", "P0005", "1.5", "4"}, {"6902", "6902", "2", "1"}};
    for (const auto& sale : sales) {
        SCOPED_TRACE(sale.scanned);
        const size_t modals = user.modalShown.size();
        sellByKeyboard(QString::fromUtf8(sale.scanned), QString::fromUtf8(sale.price),
                       QString::fromUtf8(sale.quantity));
        EXPECT_EQ(user.modalShown.size(), modals + 1);
        ASSERT_FALSE(user.messages.empty());
        EXPECT_EQ(user.messages.back().text, QStringLiteral("销售商品成功！"));
        // Back in 商品编号, the last code selected for the next scan to replace.
        EXPECT_EQ(QApplication::focusWidget(), MainForm->Edit1);
        EXPECT_EQ(MainForm->Edit1->selectedText(), QString::fromUtf8(sale.scanned));
    }
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT group_concat(商品编号 || '×' || 销售数量 || '@' || 销售单价, ' ') "
                                           "FROM (SELECT * FROM xsmx ORDER BY rowid)")),
              "6901×2.0@3.0 P0005×4.0@1.5 6902×1.0@2.0");

    // In the sales detail, Enter in a search field runs 查询 as well.
    const QString field[] = {QStringLiteral("P0005"), QStringLiteral("铅笔")};
    QLineEdit* edits[] = {XsmxForm->Edit1, XsmxForm->Edit2};
    for (int i = 0; i < 2; ++i) {
        XsmxForm->Button2->click();
        ASSERT_EQ(XsmxForm->ADOQuery1.RecordCount(), 3);
        edits[i]->setText(field[i]);
        keys::stroke(edits[i], Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(XsmxForm->ADOQuery1.RecordCount(), 1) << i;
        edits[i]->clear();
    }
}

TEST_F(Counter, EscapeLeavesTheSaleAndTheKeyboardIsReadyForTheNextScan) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    keys::type(MainForm->Edit1, QStringLiteral("6901"));
    keys::stroke(MainForm->Edit1, Qt::Key_Return, QStringLiteral("\r"));
    bool shown = false;
    user.onModal = [&](QWidget*) {
        shown = true;
        // Read-only figures take no Tab stop: from the quantity Tab goes on
        // to the customer's name.
        XsspForm->Edit2->setFocus(Qt::TabFocusReason);
        keys::stroke(XsspForm->Edit2, Qt::Key_Tab);
        EXPECT_EQ(XsspForm->focusWidget(), XsspForm->Edit5);
        keys::stroke(XsspForm->focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(XsspForm->isVisible());
    };
    keys::stroke(gridView(), Qt::Key_Return, QStringLiteral("\r"));
    backToTheEventLoop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT count(*) FROM xsmx")), "0");
    EXPECT_EQ(QApplication::focusWidget(), MainForm->Edit1);
    EXPECT_EQ(MainForm->Edit1->selectedText(), QStringLiteral("6901"));
}

TEST_F(Counter, EnterSellsNothingTheStockDoesNotCover) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    keys::type(MainForm->Edit1, QStringLiteral("0000"));
    keys::stroke(MainForm->Edit1, Qt::Key_Return, QStringLiteral("\r"));
    bool shown = false;
    user.onModal = [&](QWidget*) {
        shown = true;
        keys::type(XsspForm->Edit1, QStringLiteral("2"));
        keys::stroke(XsspForm->Edit1, Qt::Key_Return, QStringLiteral("\r"));
        // The preset "1" over an empty stock: told, and nothing pressed.
        keys::stroke(XsspForm->Edit2, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_TRUE(XsspForm->isVisible());
        // A held Enter repeats: its repeats press nothing either.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(XsspForm->Edit1, &repeat);
        EXPECT_EQ(XsspForm->focusWidget(), XsspForm->Edit2);
    };
    keys::stroke(gridView(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(shown);
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back().text, QStringLiteral("库存不足，请重新输入！"));
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT count(*) FROM xsmx")), "0");
}

TEST_F(Counter, ACodeAsTypedComesBeforeTheSameCodeInOtherLetters) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    for (const char* code : {"A1", "a1"}) {
        SCOPED_TRACE(code);
        MainForm->Edit1->setFocus(Qt::TabFocusReason);
        MainForm->Edit1->setText(QString::fromUtf8(code));
        keys::stroke(MainForm->Edit1, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_TRUE(gridView()->hasFocus());
        EXPECT_EQ(currentCode(), QString::fromUtf8(code));
    }
}

}  // namespace

namespace {

// This till's receipt.ini: a network printer at `port`, UTF-8, so the
// bytes can be searched for the names.
void printTo(quint16 port, bool autoPrint = false) {
    receipt::Settings s;
    s.kind = receipt::PrinterKind::Network;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.print.encoding = receipt::Encoding::Utf8;
    s.autoPrint = autoPrint;
    s.till = QStringLiteral("一号台");
    s.shopName = QStringLiteral("街角小店");
    ASSERT_TRUE(receipt::writeSettings(TXpszForm::iniPath(), s));
}

// A port nobody listens on: a printer that is off.
quint16 closedPort() {
    const FakePrinter gone(FakePrinter::Mode::Reads);
    return gone.port();
}

}  // namespace

TEST_F(Counter, ThreeSalesByKeyboardThenOneReceiptWithAllThree) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    FakePrinter printer;
    printTo(printer.port());
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    sellByKeyboard(QStringLiteral("6901"), QStringLiteral("3"), QStringLiteral("2"));
    sellByKeyboard(QStringLiteral("p0005"), QStringLiteral("1.5"), QStringLiteral("4"));
    sellByKeyboard(QStringLiteral("6902"), QStringLiteral("2"), QStringLiteral("1"));
    EXPECT_EQ(ReceiptDesk->pending().size(), 3u);
    // The program closed (or killed) before 打印小票: after its restart the
    // receipt still holds the three sales.
    delete ReceiptDesk;
    ReceiptDesk = new TReceiptDesk(MainForm->ADOConnection1, [detail = XsmxForm] { detail->forgetReceipts(); });
    EXPECT_EQ(ReceiptDesk->pending().size(), 3u);

    const size_t told = user.messages.size();
    MainForm->N31->trigger();
    EXPECT_EQ(user.messages.size(), told) << user.messages.back().text.toStdString();
    const QString printed = QString::fromUtf8(printer.received());
    for (const char* text : {"街角小店", "纯净水", "铅笔", "垫片", "一号台", "合计：14.00"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(printed.contains(QStringLiteral("补打")));
    EXPECT_TRUE(ReceiptDesk->pending().empty());
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT count(*) || ' ' || max(打印次数) || ' ' || max(收银台) FROM xp")),
              "1 1.0 一号台");
    EXPECT_EQ(
        store->scalar(QStringLiteral("SELECT group_concat(商品编号, ' ') FROM (SELECT * FROM xpmx ORDER BY rowid)")),
        "6901 P0005 6902");

    // The sales detail shows each line's receipt.
    XsmxForm->Button2->click();
    const int receiptColumn = int(XsmxForm->DBGridEh1->columns().size()) - 1;
    ASSERT_EQ(XsmxForm->ADOQuery1.RecordCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(XsmxForm->DBGridEh1->cellText(row, receiptColumn), "1") << row;

    // Nothing sold since: nothing to print, and the way to a reprint told.
    MainForm->N31->trigger();
    ASSERT_EQ(user.messages.size(), told + 1);
    EXPECT_TRUE(user.messages.back().text.startsWith(QStringLiteral("没有要打印的小票")));
}

// The printer is off: the sale is saved and told so, the receipt waits
// unprinted, and 打印小票 prints it once the printer is back; 补打小票 on
// its line then prints it again, marked.
TEST_F(Counter, APrinterThatIsOffCostsNoSaleAndItsReceiptPrintsLater) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    printTo(closedPort(), true);
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    const size_t told = user.messages.size();
    sellByKeyboard(QStringLiteral("6901"), QStringLiteral("3"), QStringLiteral("2"));
    ASSERT_EQ(user.messages.size(), told + 2);
    EXPECT_TRUE(user.messages[told].text.startsWith(QStringLiteral("小票 1 没有打印：")))
        << user.messages[told].text.toStdString();
    EXPECT_TRUE(user.messages[told].text.contains(QStringLiteral("销售已经保存")));
    EXPECT_EQ(user.messages[told + 1].text, QStringLiteral("销售商品成功！"));
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT count(*) FROM xsmx")), "1");
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT 打印次数 FROM xp")), "0.0");

    {
        FakePrinter back;
        printTo(back.port(), true);
        MainForm->N31->trigger();
        EXPECT_TRUE(QString::fromUtf8(back.received()).contains(QStringLiteral("纯净水")));
    }
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT 打印次数 FROM xp")), "1.0");

    FakePrinter again;
    printTo(again.port(), true);
    XsmxForm->ADOQuery1.Open();
    XsmxForm->ADOQuery1.Last();
    XsmxForm->N7Click();
    const QString reprinted = QString::fromUtf8(again.received());
    EXPECT_TRUE(reprinted.contains(QStringLiteral("补打")));
    EXPECT_TRUE(reprinted.contains(QStringLiteral("纯净水")));
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT 打印次数 FROM xp")), "2.0");
}

// No receipt.ini: sales keep nothing for receipts, and 打印小票 says how to
// set a printer up.
TEST_F(Counter, WithoutSettingsPrintingSaysHowToSetAPrinterUp) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    sellByKeyboard(QStringLiteral("6901"), QStringLiteral("3"), QStringLiteral("2"));
    EXPECT_TRUE(ReceiptDesk->pending().empty());
    MainForm->SpeedButton12->click();
    ASSERT_FALSE(user.messages.empty());
    EXPECT_TRUE(user.messages.back().text.contains(QStringLiteral("小票设置")))
        << user.messages.back().text.toStdString();
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT count(*) FROM xp")), "0");
}

// The books refuse the receipt (here its lines' table is gone): the message
// tells that the sales wait for the next 打印小票, not to check a printer
// that was never reached, and they do wait.
TEST_F(Counter, AReceiptTheBooksRefuseKeepsItsSalesWaiting) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    FakePrinter printer;
    printTo(printer.port(), false);
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    sellByKeyboard(QStringLiteral("6901"), QStringLiteral("3"), QStringLiteral("2"));
    ASSERT_EQ(ReceiptDesk->pending().size(), 1u);
    store->exec(QStringLiteral("DROP TABLE xpmx"));
    const size_t told = user.messages.size();
    MainForm->N31->trigger();
    ASSERT_EQ(user.messages.size(), told + 1);
    const QString said = user.messages.back().text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("小票没有保存，也没有打印："))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("打印机"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Ctrl+P"))) << said.toStdString();
    EXPECT_EQ(ReceiptDesk->pending().size(), 1u);
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT count(*) FROM xp")), "0");
}

// A line sold, printed and deleted, then the same product sold again the
// same day: on a file the new line may take the old one's key, and it is on
// no receipt until its own is printed; 补打小票 says so.
TEST_F(Counter, ALineSoldAgainUnderADeletedLinesKeyIsOnNoOldReceipt) {
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    FakePrinter printer;
    printTo(printer.port());
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    sellByKeyboard(QStringLiteral("6901"), QStringLiteral("3"), QStringLiteral("2"));
    MainForm->N31->trigger();
    ASSERT_EQ(store->scalar(QStringLiteral("SELECT count(*) FROM xpmx")), "1");
    store->exec(QStringLiteral("DELETE FROM xsmx"));
    // The test's platform leaves the hidden sale window active after printing.
    QApplication::setActiveWindow(MainForm);
    MainForm->Edit1->setFocus(Qt::TabFocusReason);
    sellByKeyboard(QStringLiteral("6901"), QStringLiteral("3"), QStringLiteral("1"));
    XsmxForm->ADOQuery1.Open();
    XsmxForm->ADOQuery1.Last();
    const qint64 key = XsmxForm->ADOQuery1.CurrentKey();
    ASSERT_GT(key, 0);
    const receiptbook::SoldLine line{key, QStringLiteral("6901"),
                                     XsmxForm->ADOQuery1.FieldByName(QStringLiteral("销售日期")).AsDate()};
    EXPECT_EQ(receiptbook::receiptOf(*MainForm->ADOConnection1.handle(), line), 0);
    EXPECT_EQ(XsmxForm->receiptText(XsmxForm->ADOQuery1.RecordCount() - 1), QString());
    const size_t told = user.messages.size();
    XsmxForm->N7Click();
    ASSERT_EQ(user.messages.size(), told + 1);
    EXPECT_TRUE(user.messages.back().text.contains(QStringLiteral("不在任何一张小票上")))
        << user.messages.back().text.toStdString();
    // The old receipt keeps its line as printed.
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT 销售数量 FROM xpmx")), "2.0");
}
