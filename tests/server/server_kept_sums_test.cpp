// The sales lines' count and sums the server keeps as lines are written:
// equal to the lines' by the footer's own rule after every kind of write
// from several tills, kept by writes that never wait on one another, made
// whole by init and load, and named by the check where they differ.
#include "ServerDatabase.h"

#include "core/TenThousandths.h"
#include "db/pg/PgKeptSums.h"
#include "db/pg/PgStore.h"
#include "db/sqlite/StoreFile.h"
#include "db/stores/ServerBooks.h"

#include <QThread>
#include <algorithm>
#include <libpq-fe.h>

namespace servertest {
namespace {

void PrintTo(const Store::KeptSums& k, std::ostream* os) {
    *os << "rows " << k.rows;
    for (const auto& [name, sum] : k.sums) *os << ", " << name.toStdString() << " " << double(sum);
}

// The lines' count and sums as the footer counts them, value by value.
Store::KeptSums linesSums(pg::Connection& c) {
    Store::KeptSums sums;
    QStringList columns;
    for (const schema::Column& col : schema::findTable(u"xsmx")->columns)
        if (col.kind == FieldKind::Number) {
            columns << QString::fromUtf8(col.name);
            sums.sums[QString::fromUtf8(col.name)] = 0;
        }
    const pg::Result r = c.exec(("SELECT \"" + columns.join("\", \"") + "\" FROM xsmx").toUtf8());
    sums.rows = r.rows();
    for (int row = 0; row < r.rows(); ++row)
        for (int col = 0; col < columns.size(); ++col)
            if (!r.isNull(row, col)) sums.sums[columns[col]] += tenthousandths::of(r.text(row, col).toDouble());
    return sums;
}

class ServerKeptSums : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        makeStore();
    }
    std::optional<Store::KeptSums> kept() { return PgStore::open(uri())->keptSums(QStringLiteral("xsmx")); }
    // The server process of each kept row.
    QStringList keptSlots() {
        const pg::Result r = db->exec("SELECT slot FROM xsmx_sums ORDER BY slot");
        QStringList out;
        for (int row = 0; row < r.rows(); ++row) out << r.text(row, 0);
        return out;
    }
};

// Lines written, corrected and deleted by two tills, one of them with only
// the rights a till has, with figures whose halves round away from zero and
// empty figures: the kept count and sums are the lines' after each step.
TEST_F(ServerKeptSums, EqualTheLinesSumsAfterEveryWriteOfTwoTills) {
    const QString role = makeRole();
    db->execScript("GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj, xp, xpmx TO " + role.toUtf8());
    pg::Connection other("postgresql://" + role + "@/" + name);
    const struct {
        const char* what;
        pg::Connection* till;
        const char* sql;
    } steps[] = {
        {"sales", db.get(),
         "INSERT INTO xsmx (商品编号, 销售单价, 销售数量, 销售金额, 销售利润) VALUES "
         "('A', 1.00005, 2, 2.0001, 0.00005), ('B', -0.00005, NULL, -2.5, 0.3), ('C', 0.1, 3, 0.30000000000000004, NULL)"},
        {"the other till's sales", &other,
         "INSERT INTO xsmx (商品编号, 销售单价, 销售数量, 销售金额) VALUES ('D', 123456789.12345, 1, 123456789.12345), "
         "('E', 0.00015, 7, 0.00105)"},
        {"a correction", &other, "UPDATE xsmx SET 销售数量 = 4, 销售金额 = 4.0002 WHERE 商品编号 = 'A'"},
        {"a note changed", db.get(), "UPDATE xsmx SET 备注 = '改' WHERE 商品编号 IN ('A', 'D')"},
        {"a figure emptied", db.get(), "UPDATE xsmx SET 销售单价 = NULL WHERE 商品编号 = 'C'"},
        {"a deletion", &other, "DELETE FROM xsmx WHERE 商品编号 = 'B'"},
        {"a deletion of none", &other, "DELETE FROM xsmx WHERE 商品编号 = 'none'"},
        {"a rolled back sale", db.get(), "BEGIN; INSERT INTO xsmx (商品编号, 销售金额) VALUES ('F', 9); ROLLBACK"},
        {"every line deleted", db.get(), "DELETE FROM xsmx"},
        {"sold again", &other, "INSERT INTO xsmx (商品编号, 销售金额) VALUES ('G', 5.55555)"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.till->execScript(step.sql);
        const std::optional<Store::KeptSums> k = kept();
        ASSERT_TRUE(k.has_value());
        EXPECT_EQ(*k, linesSums(*db));
    }
    EXPECT_EQ(kept()->rows, 1);
    EXPECT_TRUE(pg::checkServerStore(*db).ok) << s(pg::checkServerStore(*db).message);
}

// A value past what the rule rounds makes them none (the footer then sums
// the lines itself), and they come back once it is gone.
TEST_F(ServerKeptSums, AValueTheRuleCannotCountMakesThemNoneWhileItIsThere) {
    db->execScript("INSERT INTO xsmx (商品编号, 销售金额) VALUES ('A', 1.5), ('B', 4e11)");
    EXPECT_FALSE(kept().has_value());
    db->execScript("UPDATE xsmx SET 销售金额 = 2 WHERE 商品编号 = 'B'");
    ASSERT_TRUE(kept().has_value());
    EXPECT_EQ(*kept(), linesSums(*db));
    db->execScript("UPDATE xsmx SET 销售单价 = -5e11 WHERE 商品编号 = 'A'");
    EXPECT_FALSE(kept().has_value());
    db->execScript("DELETE FROM xsmx WHERE 商品编号 = 'A'");
    ASSERT_TRUE(kept().has_value());
    EXPECT_EQ(*kept(), linesSums(*db));
}

// Whether the connection `pid` waits for a lock (true) or has finished the
// statement `sql` (false), once it has come to one or the other. Until the
// server has it the connection shows its earlier statement as idle.
bool waitsForALock(pg::Connection& watcher, int pid, const QByteArray& sql) {
    for (;;) {
        const pg::Result r = watcher.exec(
            "SELECT query = $2, cardinality(pg_blocking_pids(pid)) > 0, "
            "state = 'idle' FROM pg_stat_activity WHERE pid = $1",
            {QByteArray::number(pid), sql});
        if (r.rows() == 1 && r.text(0, 0) == QLatin1String("t")) {
            if (r.text(0, 1) == QLatin1String("t")) return true;
            if (r.text(0, 2) == QLatin1String("t")) return false;
        }
        QThread::msleep(5);
    }
}

// One till's sale not yet committed holds its own kept row only: the other
// till's sale goes through meanwhile without waiting, and both count.
TEST_F(ServerKeptSums, TwoTillsSalesNeverWaitOnOneKeptRow) {
    auto first = connect(), second = connect(), watcher = connect();
    // Each till has sold before, so each has its kept row already.
    for (auto* till : {first.get(), second.get()})
        till->execScript("INSERT INTO xsmx (商品编号, 销售金额) VALUES ('A', 1)");
    first->execScript("BEGIN; INSERT INTO xsmx (商品编号, 销售金额) VALUES ('B', 2)");
    const QByteArray sale = "INSERT INTO xsmx (商品编号, 销售金额) VALUES ('C', 3)";
    ASSERT_EQ(PQsendQuery(second->get(), sale.constData()), 1);
    const bool waited = waitsForALock(*watcher, PQbackendPID(second->get()), sale);
    EXPECT_FALSE(waited) << "the second till's sale waited for the first's";
    if (waited) first->execScript("ROLLBACK");
    while (PGresult* r = PQgetResult(second->get())) {
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
        PQclear(r);
    }
    if (!waited) first->execScript("COMMIT");
    ASSERT_TRUE(kept().has_value());
    EXPECT_EQ(kept()->rows, 4);
    EXPECT_EQ(*kept(), linesSums(*db));
}

// The rows of server processes gone are folded into one; the sums stay.
TEST_F(ServerKeptSums, TheRowsOfTillsGoneAreFoldedIntoOne) {
    int gone = 0;
    {
        auto till = connect();
        till->execScript("INSERT INTO xsmx (商品编号, 销售金额) VALUES ('A', 1.25)");
        gone = PQbackendPID(till->get());
    }
    db->execScript("INSERT INTO xsmx (商品编号, 销售金额) VALUES ('B', 2)");
    const QString mine = QString::number(PQbackendPID(db->get()));
    // The server lets the process go a moment after the connection closed.
    while (db->exec("SELECT count(*) FROM pg_stat_activity WHERE pid = $1", {QByteArray::number(gone)}).text(0, 0) !=
           "0")
        QThread::msleep(5);
    QStringList each{"0", QString::number(gone), mine};
    std::sort(each.begin(), each.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(keptSlots(), each) << "one row for each";
    const Store::KeptSums before = linesSums(*db);
    db->execScript("SELECT xsmx_sums_fold()");
    EXPECT_EQ(keptSlots(), (QStringList{"0", mine})) << "the gone till's row folded, the live one's left";
    ASSERT_TRUE(kept().has_value());
    EXPECT_EQ(*kept(), before);
}

// jxcdb load makes them from the loaded lines; init gives a store made
// before them their table, functions and triggers, filled from its lines.
TEST_F(ServerKeptSums, LoadAndInitMakeThemFromTheLines) {
    const QString path = file("lines.mdb");
    createEmptyStore(path);
    File(path).exec(
        "INSERT INTO xsmx (rowid, 商品编号, 销售单价, 销售数量, 销售金额) VALUES "
        "(3, 'A', 0.1, 3, 0.30000000000000004), (8, 'B', -1.00005, NULL, 2.5)");
    const QString loaded = otherDatabase();
    pg::Connection target(loaded);
    stores::loadFileIntoServer(path, target);
    ASSERT_TRUE(PgStore::open(loaded)->keptSums(QStringLiteral("xsmx")).has_value());
    EXPECT_EQ(*PgStore::open(loaded)->keptSums(QStringLiteral("xsmx")), linesSums(target));
    EXPECT_EQ(PgStore::open(loaded)->keptSums(QStringLiteral("xsmx"))->rows, 2);
    // Triggers on again after the load: a sale counts.
    target.execScript("INSERT INTO xsmx (商品编号, 销售金额) VALUES ('C', 1)");
    EXPECT_EQ(*PgStore::open(loaded)->keptSums(QStringLiteral("xsmx")), linesSums(target));

    db->execScript("INSERT INTO xsmx (商品编号, 销售金额) VALUES ('A', 7.77775), ('B', 1)");
    db->execScript(
        "DROP FUNCTION xsmx_sums_keep() CASCADE; DROP FUNCTION xsmx_sums_fold(), xsmx_kept_sums(); "
        "DROP TABLE xsmx_sums");
    const StoreCheckResult older = pg::checkServerStore(*db);
    EXPECT_FALSE(older.ok);
    EXPECT_TRUE(older.message.contains("用 jxcdb init 加上它")) << s(older.message);
    pg::Transaction t(*db);
    EXPECT_FALSE(pg::createServerStore(*db)) << "said as an older store brought up to date";
    t.commit();
    EXPECT_TRUE(pg::checkServerStore(*db).ok) << s(pg::checkServerStore(*db).message);
    ASSERT_TRUE(kept().has_value());
    EXPECT_EQ(*kept(), linesSums(*db));
    EXPECT_EQ(kept()->rows, 2);
}

// The check names kept figures that differ from the lines' (written past
// the triggers, as only the store's owner can) and a trigger missing;
// --repair makes the figures anew.
TEST_F(ServerKeptSums, TheCheckNamesWhatDiffersAndRepairMakesThemAnew) {
    db->execScript("INSERT INTO xsmx (商品编号, 销售金额) VALUES ('A', 1.5), ('B', 2)");
    db->execScript("UPDATE xsmx_sums SET \"销售金额\" = \"销售金额\" + 10000, rows = rows + 1 WHERE slot = 0");
    const StoreCheckResult found = pg::checkServerStore(*db);
    EXPECT_FALSE(found.ok);
    EXPECT_TRUE(found.message.contains("记下 3 行，实有 2 行")) << s(found.message);
    EXPECT_TRUE(found.message.contains("“销售金额”记下 4.5，各行合计 3.5")) << s(found.message);
    EXPECT_TRUE(found.message.contains("jxcdb check --repair")) << s(found.message);
    const StoreCheckResult repaired = pg::checkServerStore(*db, true);
    EXPECT_TRUE(repaired.ok) << s(repaired.message);
    EXPECT_TRUE(repaired.message.contains("已按各行重新计算")) << s(repaired.message);
    EXPECT_TRUE(pg::checkServerStore(*db).ok) << s(pg::checkServerStore(*db).message);
    EXPECT_EQ(*kept(), linesSums(*db));

    db->execScript("DROP TRIGGER xsmx_sums_delete ON xsmx");
    const StoreCheckResult lost = pg::checkServerStore(*db);
    EXPECT_FALSE(lost.ok);
    EXPECT_TRUE(lost.message.contains("缺少触发器")) << s(lost.message);
}

}  // namespace
}  // namespace servertest
