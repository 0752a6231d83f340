// What the main commands cost in round trips to the store: on a server each
// one is paid again as the distance to it, so each command has a bound; a
// file makes none at all. Counted by the store, never timed.
#include "tests/ui/AppFixture.h"

#include "db/store/Store.h"
#include "platform/ScriptedInteraction.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace {

const char* kProducts =
    "insert into jxc (商品编号,商品名称,商品规格,商品型号,单位,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,"
    "销售利润,库存数量,库存金额,供货厂商,供货电话,备注) values "
    "('A1','螺丝','M6','不锈钢','个','2014-01-02 00:00:00',6,100,600,5,50,20,95,570,'','',''),"
    "('B2','垫片','M6','','个','2014-01-03 00:00:00',1.5,50,75,1,2,0.5,49,73.5,'','','')";

const char* kLines =
    "insert into xsmx (商品编号,商品名称,商品规格,商品型号,单位,销售日期,销售单价,销售数量,销售金额,销售利润,"
    "客户姓名,联系电话,详细地址,备注) values "
    "('A1','螺丝','M6','不锈钢','个','2014-03-01 00:00:00',10,5,50,20,'','','',''),"
    "('B2','垫片','M6','','个','2014-03-02 00:00:00',2,1,2,0.5,'','','','')";

const QDate kToday(2015, 6, 30);

class RoundTrips : public AppFixture {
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

    static quint64 roundTrips() { return MainForm->ADOConnection1.handle()->roundTrips(); }
    // The round trips `command` made, and how often a modal window it
    // opened was answered.
    quint64 countOf(const std::function<void()>& command) const {
        const quint64 before = roundTrips();
        command();
        return roundTrips() - before;
    }
};

// The sale window, opened by `command`, answered with a price and 销售 (or
// 保存 for a correction, `save`).
void answerSaleWindow(platform::ScriptedInteraction& user, int& shown, QPushButton* TXsspForm::*button) {
    user.onModal = [&shown, button](QWidget* w) {
        if (w != XsspForm) return;
        ++shown;
        XsspForm->Edit1->setText(QStringLiteral("10"));
        XsspForm->Edit1KeyUp();
        (XsspForm->*button)->click();
    };
}

TEST_F(RoundTrips, EachMainCommandStaysWithinItsBound) {
    const bool server = MainForm->ADOConnection1.handle()->sharedByTills();
    // The start: connecting (the greeting, then one exchange with the
    // settings, the change log's start and the store check), reading the
    // products (their first rows, then every row's key and figures) and the
    // alarm threshold, and the sales lines' columns; no sales line is read.
    const quint64 start = roundTrips();
    if (server) EXPECT_LE(start, 6u);
    else EXPECT_EQ(start, 0u);

    int saleShown = 0, correctionShown = 0, modalShown = 0;
    const struct {
        const char* what;
        std::function<void()> command;
        quint64 bound;  // on a server, from the second run on
    } cases[] = {
        {"text search",
         [] {
             MainForm->CheckBox1->setChecked(false);
             MainForm->Edit2->setText(QStringLiteral("螺丝"));
             MainForm->Button1->click();
         },
         1},
        {"date search",
         [] {
             XsmxForm->CheckBox1->setChecked(true);
             XsmxForm->DateTimePicker1->setDate(QDate(2014, 3, 1));
             XsmxForm->DateTimePicker2->setDate(QDate(2014, 3, 31));
             XsmxForm->Button1->click();
         },
         1},
        {"refresh", [] { XsmxForm->Button2->click(); }, 1},
        {"summary",
         [this, &modalShown] {
             user.onModal = [&modalShown](QWidget*) { ++modalShown; };
             MainForm->SpeedButton11->click();
             user.onModal = nullptr;
         },
         1},
        // The daily and the monthly figures; the first one's answer brings
        // the other tills' news.
        {"statistics",
         [this, &modalShown] {
             user.onModal = [&modalShown](QWidget*) { ++modalShown; };
             MainForm->N7->trigger();
             user.onModal = nullptr;
         },
         2},
        // The product read again and held (with BEGIN and the transaction's
        // id before it); then the line, the product's totals and COMMIT.
        {"sale",
         [this, &saleShown] {
             MainForm->ADOQuery1.SetRecNo(1);
             answerSaleWindow(user, saleShown, &TXsspForm::SpeedButton1);
             MainForm->SpeedButton9->click();
             user.onModal = nullptr;
         },
         2},
        // The line's product (its answer brings the other tills' news), then
        // as a sale, the line written in place of a new one. The windows that
        // hold the rows it wrote take them as written, without reading them.
        {"correction",
         [this, &correctionShown] {
             XsmxForm->ADOQuery1.SetRecNo(1);
             answerSaleWindow(user, correctionShown, &TXsspForm::SpeedButton2);
             XsmxForm->SpeedButton4->click();
             user.onModal = nullptr;
         },
         3},
        // The same after another till sold the line's product: the news of
        // it comes with the product's answer, the change log is read, and
        // the rows it names are read in one statement.
        {"correction after another till's sale",
         [this, &correctionShown] {
             store->exec(
                 QStringLiteral("update jxc set 销售数量 = 销售数量 + 1 where 商品编号 = 'A1';"
                                "insert into xsmx (商品编号, 商品名称, 销售日期, 销售单价, 销售数量, 销售金额) "
                                "values ('A1', '螺丝', '2015-06-30 00:00:00', 10, 1, 10)"));
             XsmxForm->ADOQuery1.SetRecNo(1);
             answerSaleWindow(user, correctionShown, &TXsspForm::SpeedButton2);
             XsmxForm->SpeedButton4->click();
             user.onModal = nullptr;
         },
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first run also prepares the command's statements on the server.
        const quint64 first = countOf(c.command);
        const quint64 again = countOf(c.command);
        if (server) {
            EXPECT_LE(again, c.bound);
            EXPECT_GE(first, again);
        } else {
            EXPECT_EQ(first, 0u);
            EXPECT_EQ(again, 0u);
        }
        // Done, not cut short: no error box.
        for (const platform::MessageRecord& box : user.messages)
            EXPECT_NE(box.icon, platform::Icon::Stop) << box.text.toStdString();
        user.messages.clear();
    }
    EXPECT_EQ(saleShown, 2);
    EXPECT_EQ(correctionShown, 4);
    EXPECT_EQ(modalShown, 4);
}

}  // namespace
