// How statements in SQLite's form read on a PostgreSQL server. What the
// server then returns for them is checked against a real server with the
// store's other tests.
#include "core/Errors.h"
#include "db/pg/PgDialect.h"

#include <gtest/gtest.h>

namespace {

// parameters has one entry per $n. A ?n mark leaves its entry as an empty QString, while a :name
// fills it with the name. writtenTable stays empty for reads and is the unquoted table name for
// writes.
struct Translation {
    const char* name;
    const char* sqlite;
    const char* postgres;
    QStringList parameters;
    const char* writtenTable = "";
};

class PgDialect : public testing::TestWithParam<Translation> {};

// All three outputs are checked: the server text, the parameter list and the written table.
TEST_P(PgDialect, Translates) {
    const Translation& t = GetParam();
    const dialect::PgStatement out = dialect::toPostgres(QString::fromUtf8(t.sqlite));
    EXPECT_EQ(QString::fromUtf8(out.sql), QString::fromUtf8(t.postgres));
    EXPECT_EQ(out.parameters, t.parameters);
    EXPECT_EQ(out.writtenTable, QString::fromUtf8(t.writtenTable));
}

// translate with these two lists maps only A–Z to a–z, so LIKE ignores case for ASCII letters
// alone.
const QString kFold = QStringLiteral("'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'");

// In these cases ?n becomes $n, and each :name takes the next $k in order of first use, with
// repeats sharing it. "select rowid, *" on kcbj becomes its named column, and ORDER BY rowid goes
// before FOR UPDATE. IS ?n turns into IS NOT DISTINCT FROM only for parameters. A subquery in FROM
// or JOIN without an alias gets AS jxc_sub1. Writes gain RETURNING rowid.
INSTANTIATE_TEST_SUITE_P(
    Cases, PgDialect,
    testing::Values(
        // The columns are named, for rowid is one of the server's own; the
        // rows come in key order, as a file gives them.
        Translation{
            "WholeTable", "select rowid, * from kcbj", "select rowid, \"库存报警数\" from kcbj ORDER BY rowid", {}},
        Translation{"KeyedWithWhere",
                    "select rowid, * from \"kcbj\" where rowid=?1",
                    "select rowid, \"库存报警数\" from \"kcbj\" where rowid=$1 ORDER BY rowid",
                    {QString()}},
        // The lock of a row read to be written comes after the order.
        Translation{"KeyedLocked",
                    "SELECT rowid, * FROM \"kcbj\" WHERE rowid=?1 FOR UPDATE",
                    "SELECT rowid, \"库存报警数\" FROM \"kcbj\" WHERE rowid=$1 ORDER BY rowid FOR UPDATE",
                    {QString()}},
        Translation{"KeyedNamedParameter",
                    "select rowid, * from kcbj where 库存报警数 = :n or :n is null",
                    "select rowid, \"库存报警数\" from kcbj where 库存报警数 = $1 or $1 is null ORDER BY rowid",
                    {QStringLiteral(":n")}},
        Translation{"NamesInOrderOfFirstUse",
                    "select a from t where b=:year and c=:month and d=:year",
                    "select a from t where b=$1 and c=$2 and d=$1",
                    {QStringLiteral(":year"), QStringLiteral(":month")}},
        Translation{"MarksInsideQuotesStay",
                    "select ':x', \"?1\" from t where a=?2",
                    "select ':x', \"?1\" from t where a=$2",
                    {QString(), QString()}},
        Translation{
            "SubqueryInFromGetsAnAlias",
            "select day(d) as x from (select a as d from xsmx where (a>1) group by a) where year(d)=1 order by d",
            "select day(d) as x from (select a as d from xsmx where (a>1) group by a) AS jxc_sub1 where "
            "year(d)=1 order by d",
            {}},
        Translation{
            "WritesReturnTheirKeys",
            "UPDATE \"jxc\" SET \"单位\"=?1 WHERE rowid=?2 AND \"单位\" IS ?3",
            "UPDATE \"jxc\" SET \"单位\"=$1 WHERE rowid=$2 AND \"单位\" IS NOT DISTINCT FROM $3 RETURNING rowid",
            {QString(), QString(), QString()},
            "jxc"},
        Translation{"NullSafeEqualityOnlyForParameters",
                    "select a from t where a IS NULL and b is ?1 and c='x IS ?2'",
                    "select a from t where a IS NULL and b IS NOT DISTINCT FROM $1 and c='x IS ?2'",
                    {QString()}},
        Translation{"AnAliasIsKept",
                    "select x from (select 1 as x) sub where x=1",
                    "select x from (select 1 as x) sub where x=1",
                    {}},
        Translation{"JoinedSubquery",
                    "select * from a join (select 1 as x) on true",
                    "select * from a join (select 1 as x) AS jxc_sub1 on true",
                    {}},
        Translation{"InsertDefaults",
                    "INSERT INTO \"xsmx\" DEFAULT VALUES",
                    "INSERT INTO \"xsmx\" DEFAULT VALUES RETURNING rowid",
                    {},
                    "xsmx"},
        Translation{"Delete",
                    "DELETE FROM kcbj WHERE rowid=?1",
                    "DELETE FROM kcbj WHERE rowid=$1 RETURNING rowid",
                    {QString()},
                    "kcbj"}),
    [](const testing::TestParamInfo<Translation>& info) { return std::string(info.param.name); });

TEST(PgDialectLike, EveryFormTheOperandsTake) {
    // f closes each translate call: b becomes translate(b, 'ABC…', 'abc…').
    const QString f = ", " + kFold + ")";
    // Both operands are wrapped and ESCAPE '' follows the right one. The right operand runs
    // through a || concatenation, NOT stays before LIKE, and "like" inside a string literal is
    // left alone.
    const struct {
        const char* sqlite;
        QString postgres;
    } cases[] = {
        {"select a from t where b not like :p",
         "select a from t where translate(b" + f + " not LIKE translate($1" + f + " ESCAPE ''"},
        {"select a from t where (b like '%x%')",
         "select a from t where (translate(b" + f + " LIKE translate('%x%'" + f + " ESCAPE '')"},
        {"select a from t where b='a like b'", "select a from t where b='a like b'"},
        {"select a from t where b like '%'||:p",
         "select a from t where translate(b" + f + " LIKE translate('%'||$1" + f + " ESCAPE ''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(dialect::toPostgres(QString::fromUtf8(c.sqlite)).sql), c.postgres) << c.sqlite;
}

TEST(PgDialectLike, FoldsOnlyAsciiLettersAndEscapesNothing) {
    // The LIKE rewrite and the kcbj column expansion combine, and ORDER BY rowid comes after
    // ESCAPE ''.
    const dialect::PgStatement out =
        dialect::toPostgres(QStringLiteral("select rowid, * from kcbj where 商品名称 like :p1"));
    EXPECT_EQ(QString::fromUtf8(out.sql), "select rowid, \"库存报警数\" from kcbj where translate(商品名称, " + kFold +
                                              ") LIKE translate($1, " + kFold + ") ESCAPE '' ORDER BY rowid");
}

// The parameter list grows to the highest number in the statement, so a
// number is bounded as SQLite bounds it, never trusted to allocate by.
TEST(PgDialectParameters, NumbersAreBoundedAsSqliteBoundsThem) {
    // The highest allowed number fills the list to 32766 entries, all but the last for marks the
    // statement never uses.
    const dialect::PgStatement most = dialect::toPostgres(QStringLiteral("select * from jxc where rowid=?32766"));
    EXPECT_EQ(most.parameters.size(), 32766);
    EXPECT_TRUE(QString::fromUtf8(most.sql).contains("rowid=$32766")) << most.sql.constData();
    // ?0, numbers just past the limit, and a twenty-digit one beyond any 64-bit integer all fail.
    // Each gives the same message, instead of growing the list.
    for (const char* beyond : {"?32767", "?99999", "?999999999", "?99999999999999999999", "?0"}) {
        SCOPED_TRACE(beyond);
        const QString statement = "select * from jxc where rowid=" + QString::fromLatin1(beyond);
        try {
            dialect::toPostgres(statement);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains("只能是 ?1 到 ?32766")) << e.message().toStdString();
        }
    }
    // Inside a literal it is no parameter.
    EXPECT_TRUE(dialect::toPostgres(QStringLiteral("select * from jxc where 备注='?99999999'")).parameters.isEmpty());
}

}  // namespace
