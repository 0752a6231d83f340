// A store file keeps the sales lines' count and sums as lines are written,
// by the footer's rule, so that a window of a million lines shows its footer
// without summing them; a file that has none, or none that still count
// exactly, has its lines summed as they are read.
#include "TestStore.h"
#include "TestWindow.h"

#include "core/TenThousandths.h"
#include "db/access/RecordSearch.h"
#include "db/schema/KeptSums.h"
#include "db/sqlite/Sqlite.h"
#include "tests/ToolRun.h"

#include <QFile>

// Readable kept sums in failure messages.
inline void PrintTo(const Store::KeptSums& s, std::ostream* os) {
    *os << s.rows << " rows";
    for (const auto& [name, sum] : s.sums) *os << ", " << name.toStdString() << " " << double(sum);
}

namespace {

const QStringList kNumbers = {QStringLiteral("销售单价"), QStringLiteral("销售数量"), QStringLiteral("销售金额"),
                              QStringLiteral("销售利润")};

// A store file at `path` whatever the run's store kind: what is kept is the file's.
void createFile(const QString& path, const QString& then = {}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, (schema::createStatements() + then).toUtf8().constData(), nullptr, nullptr, &err),
              SQLITE_OK)
        << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// The count and sums worked out from the lines, value by value, as a footer does.
Store::KeptSums byRow(Store& store) {
    Store::KeptSums sums;
    for (const QString& c : kNumbers) sums.sums[c] = 0;
    const auto st = store.prepare("SELECT " + kNumbers.join(',') + " FROM xsmx");
    while (st->step()) {
        ++sums.rows;
        for (int c = 0; c < kNumbers.size(); ++c)
            if (!st->cell(c).isNull())
                sums.sums[kNumbers[c]] += tenthousandths::of(
                    st->cell(c).type == CellType::Int ? double(st->cell(c).integer) : st->cell(c).real);
    }
    return sums;
}

class KeptSums : public ::testing::Test {
protected:
    void TearDown() override { SqliteStore::readOnlyForTest() = false; }
    TestStore folder{false};
    QString file = folder.path();
};

// Halves of a ten-thousandth either side of zero, fractions that drift,
// whole numbers, empty cells and values near where rounding stops.
TEST_F(KeptSums, EqualTheLinesSumsByTheFootersRuleAfterEveryKindOfWrite) {
    createFile(file);
    const auto handle = SqliteStore::open(file);
    const struct {
        const char* what;
        const char* sql;
    } writes[] = {
        {"lines added",
         "INSERT INTO xsmx (商品编号,销售单价,销售数量,销售金额,销售利润) VALUES "
         "('a',0.03125,-0.03125,0.00005,-0.00005),('b',12.345,3,0.1,0.2),('c',NULL,2,NULL,0.30000000000000004),"
         "('d',399999999999.99,-25000000000.5,7,1e-9),('e',2.00015,-2.00015,1234567.89125,0)"},
        {"a figure changed", "UPDATE xsmx SET 销售金额 = 0.03135, 销售单价 = NULL WHERE 商品编号 = 'a'"},
        {"a text changed", "UPDATE xsmx SET 商品编号 = 'f' WHERE 商品编号 = 'b'"},
        {"every line changed", "UPDATE xsmx SET 销售数量 = 销售数量 * 3, 销售利润 = 1.5"},
        {"a line deleted", "DELETE FROM xsmx WHERE 商品编号 = 'c'"},
        {"every line deleted", "DELETE FROM xsmx"},
    };
    for (const auto& w : writes) {
        handle->exec(w.sql);
        const std::optional<Store::KeptSums> kept = handle->keptSums(QStringLiteral("xsmx"));
        ASSERT_TRUE(kept.has_value()) << w.what;
        EXPECT_EQ(*kept, byRow(*handle)) << w.what;
    }
    EXPECT_FALSE(handle->keptSums(QStringLiteral("jxc")).has_value()) << "the products are not kept";
}

// Values the rule cannot count exactly never refuse a write: the sums are
// then none, even after those values went, until the store's next opening
// makes them anew from the lines.
TEST_F(KeptSums, ValuesTheRuleCannotCountMakeThemNoneUntilTheNextOpening) {
    const struct {
        const char* what;
        const char* lines;
    } cases[] = {
        {"too large to round", "('x',400000000000)"},
        {"far too large to add", "('x',1e305),('x',-1e305)"},
        {"a sum past 2^53", "('x',390000000000),('x',390000000000),('x',390000000000)"},
        {"text in a number column", "('x','12abc')"},
    };
    for (const auto& c : cases) {
        QFile::remove(file);
        createFile(file, "INSERT INTO xsmx (商品编号,销售金额) VALUES ('a',1.5);");
        {
            const auto handle = SqliteStore::open(file);
            handle->exec("PRAGMA ignore_check_constraints = ON");
            handle->exec((QByteArray("INSERT INTO xsmx (商品编号,销售金额) VALUES ") + c.lines).constData());
            EXPECT_FALSE(handle->keptSums(QStringLiteral("xsmx")).has_value()) << c.what;
            handle->exec("UPDATE xsmx SET 销售金额 = 2 WHERE 商品编号 = 'x'");
            handle->exec("DELETE FROM xsmx WHERE 商品编号 = 'x'");
            EXPECT_FALSE(handle->keptSums(QStringLiteral("xsmx")).has_value()) << c.what;
        }
        const auto handle = SqliteStore::open(file);
        const std::optional<Store::KeptSums> kept = handle->keptSums(QStringLiteral("xsmx"));
        ASSERT_TRUE(kept.has_value()) << c.what;
        EXPECT_EQ(*kept, byRow(*handle)) << c.what;
        EXPECT_EQ(kept->rows, 1) << c.what;
    }
}

// A store made before kept sums gets them at its first opening, from its
// lines, and so does one that lost a trigger; one that cannot take them now
// (read-only) goes on without, and its windows sum the lines as they read them.
TEST_F(KeptSums, AStoreMadeBeforeThemGetsThemWhenOpened) {
    QString lines;
    for (int i = 1; i <= 1500; ++i)
        lines += QStringLiteral("%1('P%2',%3,1.005)").arg(i > 1 ? "," : "").arg(i).arg(i * 0.01);
    const QString sums = schema::keptSumsTable(QStringLiteral("xsmx"));
    const struct {
        const char* what;
        QString then;
    } before[] = {
        // A trigger left from a dropped table would refuse every write.
        {"no table of sums", "DROP TABLE " + sums + ";DROP TRIGGER " + sums + "_insert;"},
        {"a trigger lost", "DROP TRIGGER " + sums + "_update;UPDATE xsmx SET 销售金额 = 3;"},
    };
    for (const auto& b : before) {
        QFile::remove(file);
        createFile(file, "INSERT INTO xsmx (商品编号,销售单价,销售金额) VALUES " + lines + ";" + b.then);
        for (const bool canWrite : {false, true}) {
            SqliteStore::readOnlyForTest() = !canWrite;
            const auto handle = SqliteStore::open(file);
            if (canWrite) {
                EXPECT_EQ(handle->keptSums(QStringLiteral("xsmx")), byRow(*handle)) << b.what;
            }
            TestWindow window(QStringLiteral("select * from xsmx"));
            window.q.Open();
            const std::optional<long double> held = window.q.heldSum(window.q.fieldIndex(QStringLiteral("销售金额")));
            ASSERT_TRUE(held.has_value()) << b.what << canWrite;
            EXPECT_EQ(*held, byRow(*handle).sums[QStringLiteral("销售金额")]) << b.what << canWrite;
            SqliteStore::readOnlyForTest() = false;
        }
    }
}

// The opening takes the sums the store keeps and reads no line's figures;
// sums that no longer count exactly are none, and the lines are summed.
TEST_F(KeptSums, AWindowTakesThemWhileTheyCountExactly) {
    QString lines;
    for (int i = 1; i <= 1500; ++i) lines += QStringLiteral("%1('P%2',2.5)").arg(i > 1 ? "," : "").arg(i);
    createFile(file, "INSERT INTO xsmx (商品编号,销售金额) VALUES " + lines + ";");
    const QString sums = schema::keptSumsTable(QStringLiteral("xsmx"));
    const int field = [&] {
        TestWindow w(QStringLiteral("select * from xsmx"));
        w.q.Open();
        return w.q.fieldIndex(QStringLiteral("销售金额"));
    }();
    const struct {
        const char* what;
        QString sql;
        long double shown;
    } cases[] = {
        // Only the kept row could show this sum.
        {"kept", "UPDATE " + sums + " SET 销售金额 = 123", 123},
        {"too large to count exactly", "UPDATE " + sums + " SET 销售金额 = 1e17", 1500 * 25000.0L},
        {"a line beyond rounding", "INSERT INTO xsmx (销售金额) VALUES (1e13)", 1500 * 25000.0L + 1e17L},
    };
    for (const auto& c : cases) {
        folder.exec(c.sql);
        TestWindow w(QStringLiteral("select * from xsmx"));
        w.q.Open();
        const std::optional<long double> held = w.q.heldSum(field);
        ASSERT_TRUE(held.has_value()) << c.what;
        EXPECT_EQ(*held, c.shown) << c.what;
    }
}

// Writes by another program that go past the triggers: REPLACE deletes the
// line it replaces without the delete trigger (unless that program turned
// recursive_triggers on), and so does UPDATE OR REPLACE onto a taken rowid;
// a program may also drop a trigger and write.
struct PastTheTriggers {
    const char* what;
    QString sql;
};

QString xsmxColumns() {
    QStringList names;
    for (const schema::Column& c : schema::findTable(u"xsmx")->columns) names << QString::fromUtf8(c.name);
    return names.join(',');
}

std::vector<PastTheTriggers> writesPastTheTriggers() {
    const QString sums = schema::keptSumsTable(QStringLiteral("xsmx"));
    return {
        {"a line written again unchanged by REPLACE INTO", "REPLACE INTO xsmx (rowid," + xsmxColumns() +
                                                               ") SELECT rowid," + xsmxColumns() +
                                                               " FROM xsmx WHERE rowid = 7"},
        {"UPDATE OR REPLACE onto a line's rowid",
         "UPDATE OR REPLACE xsmx SET rowid = (SELECT min(rowid) FROM xsmx) WHERE rowid = (SELECT max(rowid) FROM xsmx)"},
        {"the delete trigger dropped, then a line deleted",
         "DROP TRIGGER " + sums + "_delete; DELETE FROM xsmx WHERE rowid = (SELECT max(rowid) FROM xsmx)"},
    };
}

// `lines` sales lines whose figures drift when added as doubles.
QString salesLines(int lines) {
    QString values;
    for (int i = 1; i <= lines; ++i)
        values += QStringLiteral("%1('P%2',%3,1.005,%4,0.1)").arg(i > 1 ? "," : "").arg(i).arg(i * 0.01).arg(i * 1.1);
    return "INSERT INTO xsmx (商品编号,销售单价,销售数量,销售金额,销售利润) VALUES " + values + ";";
}

// The file's kept row as it stands, read past the program.
Store::KeptSums keptRowOf(const QString& file) {
    Store::KeptSums kept;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM xsmx_sums", -1, &st, nullptr), SQLITE_OK);
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
            if (name == schema::kKeptRows) kept.rows = sqlite3_column_int64(st, c);
            else if (name != schema::kKeptExact) kept.sums[name] = sqlite3_column_double(st, c);
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return kept;
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The opening makes the sums anew when the count tells another program's
// write or a trigger is lost, and jxcdb check finds what such a write left
// (without writing) until check --repair makes them anew. Each write is done
// twice: once for the opening to mend, once for the tool.
TEST_F(KeptSums, WritesPastTheTriggersAreMendedAtOpeningAndFoundByTheCheck) {
    const QString tool = qEnvironmentVariable("JXCDB");
    ASSERT_FALSE(tool.isEmpty()) << "JXCDB must name the jxcdb executable";
    const QString sums = schema::keptSumsTable(QStringLiteral("xsmx"));
    std::vector<PastTheTriggers> cases = writesPastTheTriggers();
    // Only the opening's look for lost triggers sees this one: the count stays.
    cases.push_back({"the update trigger dropped, then a figure changed",
                     "DROP TRIGGER " + sums + "_update; UPDATE xsmx SET 销售金额 = 销售金额 + 1 WHERE rowid = 11"});
    const auto check = [&](const QStringList& options = {}) {
        return runTool(tool, QStringList{"check", file} + options, folder.folder());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        createFile(file, salesLines(40));
        for (const bool byTheOpening : {true, false}) {
            SCOPED_TRACE(byTheOpening ? "mended by the opening" : "mended by check --repair");
            folder.exec(c.sql);
            const QByteArray before = bytesOf(file);
            const ToolRun found = check();
            EXPECT_EQ(found.code, 1) << found.out.toStdString();
            EXPECT_TRUE(found.err.contains("销售明细（表 xsmx）记下的行数和合计与各行不符") && found.err.contains(file))
                << found.err.toStdString();
            EXPECT_TRUE(found.err.contains("jxcdb check --repair")) << found.err.toStdString();
            EXPECT_EQ(bytesOf(file), before) << "check alone must not write";
            if (byTheOpening) {
                const auto handle = SqliteStore::open(file);
                const Store::KeptSums lines = byRow(*handle);
                EXPECT_EQ(handle->keptSums(QStringLiteral("xsmx")), lines);
                EXPECT_EQ(keptRowOf(file), lines) << "made anew in the file";
            } else {
                const ToolRun repaired = check({"--repair"});
                EXPECT_EQ(repaired.code, 0) << repaired.err.toStdString();
                EXPECT_TRUE(repaired.out.contains("是本程序的数据库") && repaired.out.contains("已按各行重新计算"))
                    << repaired.out.toStdString();
            }
            const ToolRun again = check();
            EXPECT_EQ(again.code, 0) << again.err.toStdString();
            EXPECT_FALSE(again.out.contains("重新计算")) << again.out.toStdString();
        }
        const auto handle = SqliteStore::open(file);
        EXPECT_EQ(keptRowOf(file), byRow(*handle)) << "the triggers are back too";
        handle->exec("DELETE FROM xsmx WHERE rowid IN (1, 2); UPDATE xsmx SET 销售金额 = 0.5 WHERE rowid = 3");
        EXPECT_EQ(handle->keptSums(QStringLiteral("xsmx")), byRow(*handle));
    }
}

// With the store open, the window's 刷新 (every line again) after another
// program's write shows the lines' sums, not those the write left kept: the
// count is compared again once another connection committed.
TEST_F(KeptSums, RefreshAfterAWritePastTheTriggersShowsTheLinesSums) {
    const QString amount = QStringLiteral("销售金额");
    for (const auto& c : writesPastTheTriggers()) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        createFile(file, salesLines(1500));
        const auto handle = SqliteStore::open(file);
        TestWindow window(QStringLiteral("select * from xsmx"));
        window.q.Open();
        const int field = window.q.fieldIndex(amount);
        EXPECT_EQ(window.q.heldSum(field), byRow(*handle).sums[amount]);
        folder.exec(c.sql);
        ShowAll(window.q, salesSearch());
        const Store::KeptSums lines = byRow(*handle);
        const std::optional<long double> held = window.q.heldSum(field);
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(*held, lines.sums.at(amount));
        EXPECT_EQ(window.q.RecordCount(), lines.rows);
        EXPECT_EQ(handle->keptSums(QStringLiteral("xsmx")), lines) << "kept right from there on";
    }
}

}  // namespace
