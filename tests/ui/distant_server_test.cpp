// Two tills on one server, this one reaching it through a stand-in for the
// network that counts the exchanges as the network sees them and holds each
// answer until the test has looked at the windows meanwhile: what a catch-up
// after the other till's sales costs a distant till, and what the user sees
// while it waits. Counted, never timed.
#include "tests/ui/AppFixture.h"
#include "tests/server/ExchangeProxy.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/pg/StoreLink.h"
#include "db/store/ServerWait.h"
#include "db/store/Store.h"
#include "platform/DBGridEh.h"
#include "platform/ScriptedInteraction.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

namespace {

using servertest::ExchangeProxy;

constexpr int kProducts = 600;
constexpr int kLines = 3000;

QString code(const QString& number) { return "'P' || lpad((" + number + ")::text, 4, '0')"; }

// Products P0001..P0600 and lines spread over them, the figures whole
// numbers so that every sum reads the same in any locale.
QString fillSql() {
    return "INSERT INTO jxc (商品编号, 商品名称, 商品规格, 商品型号, 单位, 进货日期, 进货单价, 进货数量, 进货金额, "
           "销售数量, 销售金额, 销售利润, 库存数量, 库存金额, 供货厂商, 供货电话, 备注) SELECT " +
           code("g") +
           ", '商品' || g, 'M6', '', '个', '2014-01-02 00:00:00', 6, 10000, 60000, 5, 50, 20, 9995, "
           "59970, '', '', '' FROM generate_series(1, " +
           QString::number(kProducts) +
           ") g; "
           "INSERT INTO xsmx (商品编号, 商品名称, 商品规格, 商品型号, 单位, 销售日期, 销售单价, 销售数量, 销售金额, "
           "销售利润, 客户姓名, 联系电话, 详细地址, 备注) SELECT " +
           code("g % " + QString::number(kProducts) + " + 1") + ", '商品' || (g % " + QString::number(kProducts) +
           " + 1), 'M6', '', '个', '2014-03-01 00:00:00', 10, 1, 10, 4, '', '', '', '' FROM generate_series(1, " +
           QString::number(kLines) + ") g";
}

// The other till sells `n` lines, one each of products `first`, `first` + 1,
// ... (round the products), and books them on the products, in one
// transaction as a till's sales are.
QString otherTillSells(int n, int first = 1) {
    const QString product = "(g + " + QString::number(first - 2) + ") % " + QString::number(kProducts) + " + 1";
    return "BEGIN; "
           "INSERT INTO xsmx (商品编号, 商品名称, 商品规格, 商品型号, 单位, 销售日期, 销售单价, 销售数量, 销售金额, "
           "销售利润) SELECT " +
           code(product) + ", '商品' || (" + product +
           "), 'M6', '', '个', '2015-06-30 00:00:00', 10, 1, 10, 4 FROM generate_series(1, " + QString::number(n) +
           ") g; "
           "UPDATE jxc SET 销售数量 = 销售数量 + s.n, 销售金额 = 销售金额 + 10 * s.n, 销售利润 = 销售利润 + 4 * s.n, "
           "库存数量 = 库存数量 - s.n, 库存金额 = 库存金额 - 6 * s.n FROM (SELECT " +
           code(product) + " AS c, count(*) AS n FROM generate_series(1, " + QString::number(n) +
           ") g GROUP BY 1) s WHERE 商品编号 = s.c; COMMIT";
}

// While the till waits for a held answer: `look` at the windows, then let
// the answer go on. The windows' own watcher goes on as before.
class LookWhileWaiting : public serverwait::Watcher {
public:
    LookWhileWaiting(ExchangeProxy& proxy, std::function<void()> look)
        : proxy_(proxy), look_(std::move(look)), outer_(serverwait::watcher()) {
        serverwait::setWatcher(this);
        proxy_.holdAnswers(true);
    }
    ~LookWhileWaiting() override {
        proxy_.holdAnswers(false);
        serverwait::setWatcher(outer_);
    }
    bool goOn(serverwait::Millis waited) override {
        if (proxy_.answerHeld()) {
            ++looks;
            look_();
            proxy_.releaseAnswer();
        }
        return outer_ ? outer_->goOn(waited) : true;
    }
    void ended() override {
        if (outer_) outer_->ended();
    }
    int looks = 0;

private:
    ExchangeProxy& proxy_;
    std::function<void()> look_;
    serverwait::Watcher* outer_;
};

// A grid as the user sees it: how many rows, and its footer's figures.
struct Shown {
    int rows = 0;
    QStringList footers;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.rows << " rows, sums " << s.footers.join(QStringLiteral(", ")).toStdString();
}

Shown shown(DBGridEh* grid) {
    Shown s;
    s.rows = grid->view()->model()->rowCount();
    const std::vector<GridColumn>& columns = grid->columns();
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].footer == GridColumn::SumFormatted || columns[c].footer == GridColumn::SumGeneral)
            s.footers << grid->footerText(int(c));
    return s;
}

// Every cell of every row, as the query holds them.
QStringList cells(TADOQuery& q) {
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) {
        QString row;
        for (int c = 0; c < q.fieldCount(); ++c) row += q.cellText(r, c) + '|';
        out << row;
    }
    return out;
}

class DistantServer : public AppFixture {
protected:
    void SetUp() override {
        if (!testserver::active()) GTEST_SKIP() << "two tills share a server";
        AppFixture::SetUp();
        ASSERT_TRUE(proxy && proxy->listening());
        ASSERT_TRUE(MainForm->ADOConnection1.handle()->sharedByTills());
        XsspForm->today = [] { return QDate(2015, 6, 30); };
    }

    // The rows, then this till's link through the proxy, before the program starts.
    void fillStore() override {
        store->exec(fillSql());
        proxy = std::make_unique<ExchangeProxy>(proxyFolder.path());
        QFile::remove(store->path());
        writeStoreLink(store->path(), proxy->uri(store->database()));
    }

    // A whole fresh read of `sql` by a till of its own, not through the proxy.
    QStringList freshRead(const QString& sql) {
        const QString link = QDir(store->folder()).filePath(QStringLiteral("fresh.mdb"));
        QFile::remove(link);
        writeStoreLink(link, "postgresql:///" + store->database() + "?application_name=fresh_read");
        TADOConnection conn;
        conn.setConnectionString("Data Source=" + link);
        TADOQuery q(&conn);
        q.SQL.Add(sql);
        q.Open();
        return cells(q);
    }

    // The other till's sale (otherTillSells), heard by this till as it is
    // long before a cashier's next click: its notice has come through. False
    // when it never came.
    bool otherTillSellsAndIsHeard(int n, int first) {
        const quint64 before = proxy->noticesPassedOn();
        store->exec(otherTillSells(n, first));
        for (int i = 0; i < 3000 && proxy->noticesPassedOn() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return proxy->noticesPassedOn() > before;
    }

    // The exchanges `command` made through the proxy; the statements of
    // each, for a failure message, in `trace`.
    quint64 exchangesOf(const std::function<void()>& command, QString& trace) {
        proxy->clearTrace();
        const quint64 before = proxy->exchanges();
        command();
        const quint64 made = proxy->exchanges() - before;
        trace = proxy->trace().join('\n');
        return made;
    }

    QTemporaryDir proxyFolder;
    std::unique_ptr<ExchangeProxy> proxy;
};

// 刷新 after the other till's busy hour: the rows it wrote are read in an
// exchange or two, however many, and until the new rows are there the
// grid keeps showing the old ones with their sums, never none and never 0.
TEST_F(DistantServer, RefreshAfterTheOtherTillsSalesTakesAFewExchangesAndKeepsTheRowsShownMeanwhile) {
    XsmxForm->show();
    XsmxForm->Button2->click();
    const struct {
        const char* what;
        int sold;
        DBGridEh* grid;
        TADOQuery* rows;
        QPushButton* refresh;
        const char* table;
    } cases[] = {
        {"sales detail, 100 lines", 100, XsmxForm->DBGridEh1, &XsmxForm->ADOQuery1, XsmxForm->Button2, "xsmx"},
        {"sales detail, 1,000 lines", 1000, XsmxForm->DBGridEh1, &XsmxForm->ADOQuery1, XsmxForm->Button2, "xsmx"},
        {"main window, 100 products", 100, MainForm->DBGridEh1, &MainForm->ADOQuery1, MainForm->Button2, "jxc"},
        {"main window, 600 products", 1000, MainForm->DBGridEh1, &MainForm->ADOQuery1, MainForm->Button2, "jxc"},
    };
    int first = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each window has looked at its rows since the last case.
        c.refresh->click();
        ASSERT_TRUE(otherTillSellsAndIsHeard(c.sold, first));
        first += 37;
        const Shown before = shown(c.grid);
        ASSERT_GT(before.rows, 0);
        std::vector<Shown> meanwhile;
        QString trace;
        LookWhileWaiting looking(*proxy, [&] { meanwhile.push_back(shown(c.grid)); });
        const quint64 exchanges = exchangesOf([&] { c.refresh->click(); }, trace);

        // Reading the change log, and then the rows it names.
        EXPECT_GE(exchanges, 1u) << trace.toStdString();
        EXPECT_LE(exchanges, 3u) << trace.toStdString();
        // Each exchange's answer waited until the grid was looked at.
        EXPECT_EQ(looking.looks, int(exchanges));
        EXPECT_EQ(proxy->releasedByTime(), 0);
        for (const Shown& s : meanwhile) EXPECT_EQ(s, before);

        EXPECT_EQ(cells(*c.rows), freshRead("select * from " + QString::fromLatin1(c.table)));
        const Shown after = shown(c.grid);
        EXPECT_EQ(after.rows, c.rows->RecordCount());
        EXPECT_NE(after.footers, before.footers) << "the sums follow the sales";
    }
    for (const platform::MessageRecord& box : user.messages) ADD_FAILURE() << box.text.toStdString();
}

// 修改 of a line right after the other till's sale: the other till's rows
// are taken in and the line and its product written, in at most four
// exchanges; the books are then as a fresh read shows them.
TEST_F(DistantServer, ACorrectionRightAfterTheOtherTillsSaleTakesAtMostFourExchanges) {
    XsmxForm->Button2->click();
    const struct {
        const char* what;
        int line;     // the line corrected, by its place
        int product;  // the first product the other till sells
    } cases[] = {
        {"another product sold", kLines / 2, 1},
        {"the line's own product sold", kLines / 2, kLines / 2 % kProducts + 1},
        {"the line's own product sold, again", kLines / 2, kLines / 2 % kProducts + 1},
    };
    int corrected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The correction's statements are prepared by one made before.
        if (corrected == 0) {
            XsmxForm->ADOQuery1.SetRecNo(c.line + 1);
            user.onModal = [&](QWidget* w) {
                if (w == XsspForm) XsspForm->SpeedButton2->click();
            };
            XsmxForm->SpeedButton4->click();
        }
        ASSERT_TRUE(otherTillSellsAndIsHeard(1, c.product));
        XsmxForm->ADOQuery1.SetRecNo(c.line);
        ASSERT_EQ(XsmxForm->ADOQuery1.FieldByName(QStringLiteral("商品编号")).AsString(),
                  QStringLiteral("P%1").arg(c.line % kProducts + 1, 4, 10, QLatin1Char('0')));
        user.onModal = [&](QWidget* w) {
            if (w != XsspForm) return;
            ++corrected;
            XsspForm->Edit2->setText(QStringLiteral("2"));
            XsspForm->Edit2KeyUp();
            XsspForm->SpeedButton2->click();
        };
        user.messages.clear();
        QString trace;
        const quint64 exchanges = exchangesOf([] { XsmxForm->SpeedButton4->click(); }, trace);
        user.onModal = nullptr;
        EXPECT_LE(exchanges, 4u) << trace.toStdString();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, QStringLiteral("修改商品成功！"));
        EXPECT_EQ(cells(XsmxForm->ADOQuery1), freshRead(QStringLiteral("select * from xsmx")));
        EXPECT_EQ(cells(MainForm->ADOQuery1), freshRead(QStringLiteral("select * from jxc")));
    }
    EXPECT_EQ(corrected, 3);
}

}  // namespace
