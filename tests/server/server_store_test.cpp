// A store on the server: made in an empty database, checked, loaded from a
// store file and backed up into one, each compared cell by cell.
#include "ServerDatabase.h"

#include "core/Errors.h"
#include "db/sqlite/FileCheck.h"
#include "db/sqlite/StoreFile.h"
#include "db/stores/ServerBooks.h"
#include "db/pg/PgSchema.h"
#include "tools/sample/SampleData.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace servertest {
namespace {

class ServerStore : public ServerDatabase {
protected:
    // A store file whose cells are the hard cases: empty texts beside NULLs,
    // texts with tabs, line breaks and backslashes, numbers with no short
    // decimal, a date-time, and row keys with gaps, not in the order the rows
    // were written in.
    QString edgeFile() {
        const QString path = file("edge.mdb");
        createEmptyStore(path);
        File f(path);
        f.exec(
            "INSERT INTO jxc (rowid, 商品编号, 商品名称, 商品规格, 商品型号, 单位, 进货日期, 进货单价, 进货数量, 进货金额, "
            "销售数量, 销售金额, 销售利润, 库存数量, 库存金额, 供货厂商, 供货电话, 备注) VALUES "
            "(9, 'P0003', '大米', '', NULL, '袋', '1999-12-31 00:00:00', 1e-7, 1e300, -2.5, 0, 0, NULL, -0.0, 0.1, "
            "'供货' || char(9) || '厂商', '', NULL),"
            "(1, 'P0001', '可口可乐 330毫升', '罐', '', '瓶', '2014-01-31 00:00:00', 0.1, 3, 0.30000000000000004, 1, "
            "0.1, 0.0, 2, 0.2, '反斜杠\\和''引号', '电话' || char(10) || '第二行' || char(13), ''),"
            "(4, 'P0002', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        f.exec(
            "INSERT INTO xsmx (rowid, 商品编号, 销售日期, 销售单价, 销售数量, 销售金额, 销售利润, 客户姓名, 备注) VALUES "
            "(7, 'P0001', '2014-02-01 00:00:00', 0.1, 1, 0.1, 0.0, '', '\\N'),"
            "(2, 'P0001', '2014-01-31 23:59:59', 123456789.123456789, 0.3, 1e-7, -1e-300, '张三', NULL)");
        f.exec("UPDATE kcbj SET 库存报警数 = 5");
        return path;
    }

    Books fileBooks(const QString& path) { return File(path).books(); }
};

TEST_F(ServerStore, InitMakesAStoreTheCheckAccepts) {
    makeStore();
    const StoreCheckResult r = pg::checkServerStore(*db);
    EXPECT_TRUE(r.ok) << s(r.message);
    EXPECT_TRUE(r.message.contains("“" + uri() + "”是本程序的数据库")) << s(r.message);
    // One threshold row with no value, as in a new file.
    EXPECT_EQ(serverBooks(*db), (Books{{}, {}, {{"K:1", "NULL"}}, {}, {}}));
}

TEST_F(ServerStore, CheckNamesTheFirstFault) {
    const struct {
        const char* name;
        bool init;
        const char* sql;
        const char* says;  // parts separated by |
    } cases[] = {
        {"an empty database", false, "", "不是本程序的数据库：缺少表 jxc"},
        {"no kcbj", true, "DROP TABLE kcbj", "不是本程序的数据库：缺少表 kcbj"},
        {"no marker", true, "COMMENT ON TABLE jxc IS NULL", "表 jxc 上没有本程序的标记“JXC5 1”"},
        {"another marker", true, "COMMENT ON TABLE jxc IS 'JXC5 2'", "表 jxc 上的标记为“JXC5 2”，应为“JXC5 1”"},
        {"a missing column", true, "ALTER TABLE xsmx DROP COLUMN 备注", "表 xsmx 缺少列“备注”"},
        {"an extra column", true, "ALTER TABLE jxc ADD COLUMN 折扣 double precision", "表 jxc 多出列“折扣”"},
        {"a text price", true, "ALTER TABLE jxc DROP CONSTRAINT jxc_进货单价_kind, ALTER COLUMN 进货单价 TYPE text",
         "表 jxc 的列“进货单价”类型为“text”，应为“double precision”"},
        {"a date with time zone", true,
         "ALTER TABLE xsmx DROP CONSTRAINT xsmx_销售日期_kind, ALTER COLUMN 销售日期 TYPE timestamp with time zone",
         "类型为“timestamp with time zone”，应为“timestamp(0) without time zone”"},
        {"no row key", true, "ALTER TABLE jxc DROP COLUMN rowid", "表 jxc 缺少列“rowid”"},
        {"a key always generated", true, "ALTER TABLE xsmx ALTER COLUMN rowid SET GENERATED ALWAYS",
         "表 xsmx 的列“rowid”不是自动编号"},
        {"no primary key", true, "ALTER TABLE kcbj DROP CONSTRAINT kcbj_pkey", "表 kcbj 的主键不是列“rowid”"},
        {"a missing function", true, "DROP FUNCTION compared_number(text)", "缺少函数 compared_number(text)"},
        {"a function of someone else's", true,
         "CREATE OR REPLACE FUNCTION year(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1'",
         "函数 year(timestamp without time zone) 与本程序的定义不同"},
        {"a missing notice", true, "DROP TRIGGER jxc_changed ON xsmx", "表 xsmx 缺少触发器 jxc_changed"},
        {"a notice switched off", true, "ALTER TABLE kcbj DISABLE TRIGGER jxc_changed",
         "表 kcbj 缺少触发器 jxc_changed"},
        {"a notice for each row only", true,
         "DROP TRIGGER jxc_changed ON jxc; CREATE TRIGGER jxc_changed AFTER INSERT OR UPDATE OR DELETE ON jxc "
         "FOR EACH ROW EXECUTE FUNCTION jxc_changed()",
         "表 jxc 缺少触发器 jxc_changed"},
        {"a store made before the change log", true,
         "DROP TABLE jxc_change, jxc_change_pruned; DROP FUNCTION jxc_change_row(), "
         "jxc_changes_since(pg_snapshot) CASCADE",
         "缺少记录改动的表 jxc_change|用 jxcdb init 加上它"},
        {"a change log of another shape", true, "ALTER TABLE jxc_change DROP COLUMN pid", "表 jxc_change 缺少列“pid”"},
        {"no prune horizon", true, "DELETE FROM jxc_change_pruned", "表 jxc_change_pruned 应有一行，实有 0 行"},
        {"a row log switched off", true, "ALTER TABLE xsmx DISABLE TRIGGER jxc_change_row",
         "表 xsmx 缺少触发器 jxc_change_row"},
        {"a row log for each statement only", true,
         "DROP TRIGGER jxc_change_row ON jxc; CREATE TRIGGER jxc_change_row AFTER INSERT OR UPDATE OR DELETE ON jxc "
         "FOR EACH STATEMENT EXECUTE FUNCTION jxc_change_row()",
         "表 jxc 缺少触发器 jxc_change_row"},
        {"a log reader of someone else's", true,
         "CREATE OR REPLACE FUNCTION jxc_changes_since(since pg_snapshot) RETURNS TABLE(tbl text, row_key bigint) "
         "LANGUAGE sql STABLE AS 'SELECT NULL::text, NULL::bigint WHERE false'",
         "函数 jxc_changes_since(pg_snapshot) 与本程序的定义不同"},
        {"two thresholds", true, "INSERT INTO kcbj DEFAULT VALUES", "表 kcbj 应有一行，实有 2 行"},
        {"no threshold", true, "DELETE FROM kcbj", "表 kcbj 应有一行，实有 0 行"},
        {"a price that is no number", true,
         "ALTER TABLE jxc DROP CONSTRAINT jxc_进货单价_kind; INSERT INTO jxc (进货单价) VALUES ('NaN'), ('Infinity')",
         "的数据有误：表 jxc 的列“进货单价”有 2 个值不是数字（如“|表 jxc 的列“进货单价”没有只收数字的约束"},
        {"a date no file holds", true,
         "ALTER TABLE xsmx DROP CONSTRAINT xsmx_销售日期_kind; INSERT INTO xsmx (销售日期) VALUES ('infinity')",
         "表 xsmx 的列“销售日期”有 1 个值不是日期时间（如“infinity”）|表 xsmx 的列“销售日期”没有只收日期时间的约束"},
        {"a constraint not valid", true,
         "ALTER TABLE kcbj DROP CONSTRAINT kcbj_库存报警数_kind; UPDATE kcbj SET 库存报警数 = '-Infinity'; "
         "ALTER TABLE kcbj ADD CONSTRAINT kcbj_库存报警数_kind CHECK (库存报警数 <> ALL (ARRAY['NaN'::double precision, "
         "'Infinity'::double precision, '-Infinity'::double precision])) NOT VALID",
         "表 kcbj 的列“库存报警数”有 1 个值不是数字（如“-Infinity”）|列“库存报警数”没有只收数字的约束"},
        {"a weaker constraint", true,
         "ALTER TABLE jxc DROP CONSTRAINT jxc_进货数量_kind, ADD CONSTRAINT jxc_进货数量_kind CHECK (进货数量 <> 'NaN')",
         "表 jxc 的列“进货数量”没有只收数字的约束"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.init) makeStore();
        if (*c.sql) db->execScript(c.sql);
        const StoreCheckResult r = pg::checkServerStore(*db);
        EXPECT_FALSE(r.ok);
        for (const QString& part : QString::fromUtf8(c.says).split('|'))
            EXPECT_TRUE(r.message.contains(part)) << s(part) << " in " << s(r.message);
        EXPECT_TRUE(r.message.startsWith("“" + uri() + "”")) << "names the database: " << s(r.message);
        // The next case starts from an empty database again.
        db.reset();
        admin->execScript("DROP DATABASE " + name.toUtf8() + " WITH (FORCE)");
        admin->execScript("CREATE DATABASE " + name.toUtf8() + " TEMPLATE jxc_template");
        db = connect();
    }
}

TEST_F(ServerStore, CheckOfADatabaseItMayNotReadSaysSo) {
    makeStore();
    const QString role = makeRole();
    pg::Connection reader("postgresql://" + role + "@/" + name);
    const StoreCheckResult r = pg::checkServerStore(reader);
    EXPECT_FALSE(r.ok);
    // Said as the rights it lacks, not as a step refused.
    EXPECT_TRUE(r.message.startsWith("“postgresql://" + role + "@/" + name + "”：数据库服务器没有给用户 " + role +
                                     " 本程序需要的权限：表 jxc 缺少 SELECT、"))
        << s(r.message);
    EXPECT_FALSE(r.message.contains("修改没有保存")) << s(r.message);
}

TEST_F(ServerStore, InitAndLoadRefuseADatabaseThatHasAnyOfTheStore) {
    const struct {
        const char* name;
        const char* sql;
        const char* names;
    } cases[] = {
        {"a store", nullptr, "jxc、xsmx、kcbj、xp、xpmx、year(timestamp without time zone)"},
        {"a table of the user's", "CREATE TABLE xsmx (note text); INSERT INTO xsmx VALUES ('我的')", "（xsmx）"},
        {"a function of the user's", "CREATE FUNCTION day(timestamp) RETURNS integer LANGUAGE sql AS 'SELECT 7'",
         "（day(timestamp without time zone)）"},
    };
    const QString source = edgeFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sql) db->execScript(c.sql);
        else makeStore();
        const Books before = c.sql ? Books{} : serverBooks(*db);
        const std::function<void()> attempts[] = {
            [&] { makeStore(); },
            [&] { stores::loadFileIntoServer(source, *db); },
        };
        for (const auto& attempt : attempts) {
            const QString text = refusal(attempt);
            EXPECT_TRUE(text.contains("里已有本程序的表或函数")) << s(text);
            EXPECT_TRUE(text.contains(c.names)) << s(text);
            EXPECT_TRUE(text.contains(uri())) << s(text);
        }
        if (!c.sql) {
            EXPECT_EQ(serverBooks(*db), before);
        } else {
            // Nothing of the store was made beside what was there.
            EXPECT_EQ(has("jxc"), false);
            EXPECT_EQ(has("month(timestamp)"), false);
            if (has("xsmx")) {
                EXPECT_EQ(db->exec("SELECT note FROM xsmx").text(0, 0), "我的");
            }
            db->execScript("DROP TABLE IF EXISTS xsmx; DROP FUNCTION IF EXISTS day(timestamp)");
        }
        if (!c.sql)
            db->execScript(
                "DROP TABLE jxc, xsmx, kcbj, xp, xpmx; DROP FUNCTION year(timestamp), month(timestamp), "
                "day(timestamp), compared_number(text), compared_number(double precision), "
                "compared_number(integer), number_check(text), number_check(double precision), "
                "number_check(integer), jxc_changed(), jxc_change_row(), "
                "jxc_changes_since(pg_snapshot), xsmx_sums_keep(), xsmx_sums_fold(), xsmx_kept_sums(); "
                "DROP TABLE jxc_change, jxc_change_pruned, xsmx_sums");
    }
}

TEST_F(ServerStore, LoadKeepsEveryCellAndTheRowOrder) {
    const QString source = edgeFile();
    stores::loadFileIntoServer(source, *db);
    const StoreCheckResult r = pg::checkServerStore(*db);
    EXPECT_TRUE(r.ok) << s(r.message);
    const Books books = serverBooks(*db);
    EXPECT_EQ(books, fileBooks(source));

    // The same, said as the server sees it: empty texts are no NULLs, the
    // date is a date, the numbers are the doubles the file held.
    const pg::Result p = db->exec(
        "SELECT 商品型号 = '', 备注 = '', 进货日期 = '2014-01-31', 进货单价 = 0.1::float8, "
        "供货厂商, 供货电话 FROM jxc WHERE rowid = 1");
    EXPECT_EQ(p.text(0, 0), "t");
    EXPECT_EQ(p.text(0, 1), "t");
    EXPECT_EQ(p.text(0, 2), "t");
    EXPECT_EQ(p.text(0, 3), "t");
    EXPECT_EQ(p.text(0, 4), "反斜杠\\和'引号");
    EXPECT_EQ(p.text(0, 5), "电话\n第二行\r");
    EXPECT_EQ(db->exec("SELECT 商品规格 = '' AND 商品型号 IS NULL AND 备注 IS NULL AND 进货单价 = 1e-7::float8 "
                       "AND 进货数量 = 1e300::float8 FROM jxc WHERE rowid = 9")
                  .text(0, 0),
              "t");
    EXPECT_EQ(db->exec("SELECT 备注 FROM xsmx WHERE rowid = 7").text(0, 0), "\\N");
    EXPECT_EQ(db->exec("SELECT string_agg(rowid::text, ',' ORDER BY rowid) FROM xsmx").text(0, 0), "2,7");

    // New rows get keys after the loaded ones.
    for (const char* table : {"jxc", "xsmx", "kcbj"}) {
        const qint64 max = db->exec(QByteArray("SELECT max(rowid) FROM ") + table).text(0, 0).toLongLong();
        const qint64 next =
            db->exec(QByteArray("INSERT INTO ") + table + " DEFAULT VALUES RETURNING rowid").text(0, 0).toLongLong();
        EXPECT_EQ(next, max + 1) << table;
    }
}

TEST_F(ServerStore, LoadOfASampleEqualsItsFile) {
    // Enough lines for the copy to be sent in several pieces.
    const QString source = file("sample.mdb");
    writeSampleStore(source, 40, 12000, 3, QDate(2021, 6, 30));
    stores::loadFileIntoServer(source, *db);
    EXPECT_TRUE(pg::checkServerStore(*db).ok);
    const Books books = serverBooks(*db);
    ASSERT_EQ(books.size(), std::size(schema::kTables));
    EXPECT_EQ(books[1].size(), 12000u);
    EXPECT_EQ(books, fileBooks(source));
}

TEST_F(ServerStore, ALoadThatFailsLeavesNothing) {
    using Spoil = std::function<void(File&)>;
    const struct {
        const char* name;
        Spoil spoil;
        const char* says;
    } cases[] = {
        // Past the file check, refused by the server once the store is made
        // and the first table copied.
        {"a day no calendar has",
         [](File& f) { f.exec("INSERT INTO xsmx (rowid, 销售日期) VALUES (99, '2014-02-30 00:00:00')"); },
         "无法把表 xsmx 的数据写入服务器：数据库拒绝了这个值"},
        {"an infinite price", [](File& f) { f.exec("UPDATE xsmx SET 销售单价 = 9e999 WHERE rowid = 7"); },
         "无法把表 xsmx 的数据写入服务器：数据库拒绝了这个值"},
        {"a file that is no store", [](File& f) { f.exec("DROP TABLE kcbj"); }, "不是本程序的数据库：缺少表 kcbj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = edgeFile();
        {
            File f(source);
            c.spoil(f);
        }
        const QString text = refusal([&] { stores::loadFileIntoServer(source, *db); });
        EXPECT_TRUE(text.contains(c.says)) << s(text);
        EXPECT_TRUE(db->ok());
        for (const char* object : {"jxc", "xsmx", "kcbj", "year(timestamp)", "compared_number(text)", "jxc_changed()"})
            EXPECT_FALSE(has(object)) << object;
        QFile::remove(source);
    }
}

TEST_F(ServerStore, BackupIsAStoreFileWithTheServersRows) {
    stores::loadFileIntoServer(edgeFile(), *db);
    // Rows the server keyed itself, and a changed threshold.
    db->execScript(
        "INSERT INTO xsmx (商品编号, 销售日期, 销售金额) VALUES ('P0002', '2021-06-30', 0.7); "
        "UPDATE kcbj SET 库存报警数 = 1e-7; DELETE FROM jxc WHERE rowid = 4");
    // A receipt printed from it: its number and lines go along.
    db->execScript(
        "INSERT INTO xp (rowid, 收银台, 小票时间, 打印次数) VALUES (41, '一号台', '2021-06-30 10:00:01', 1); "
        "INSERT INTO xpmx (小票号, 行号, 商品编号, 商品名称, 销售日期, 销售数量, 销售金额) "
        "VALUES (41, 8, 'P0002', '笔', '2021-06-30', 1, 0.7)");
    const QString backup = file("backup.mdb");
    stores::backUpServer(*db, backup);

    const StoreCheckResult r = checkStore(backup);
    EXPECT_TRUE(r.ok) << s(r.message);
    const Books books = fileBooks(backup);
    EXPECT_EQ(books, serverBooks(*db));
    ASSERT_EQ(books[1].size(), 3u);
    EXPECT_EQ(books[1][2][0], "K:8");
    EXPECT_EQ(books[1][2][6], "T:2021-06-30 00:00:00");
    ASSERT_EQ(books[3].size(), 1u);
    EXPECT_EQ(books[3][0][0], "K:41");
    EXPECT_EQ(books[4].size(), 1u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"backup.mdb", "edge.mdb"}));
}

TEST_F(ServerStore, BackupReplacesAnOldFileOnlyWhenItSucceeds) {
    const QString backup = file("backup.mdb");
    createEmptyStore(backup);
    const Books old = fileBooks(backup);

    // A database with no store: nothing to back up.
    const QString text = refusal([&] { stores::backUpServer(*db, backup); });
    EXPECT_TRUE(text.contains("无法读取服务器上的表 jxc")) << s(text);
    EXPECT_EQ(fileBooks(backup), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"backup.mdb"});
    EXPECT_TRUE(db->ok());

    stores::loadFileIntoServer(edgeFile(), *db);
    stores::backUpServer(*db, backup);
    EXPECT_EQ(fileBooks(backup), serverBooks(*db));

    EXPECT_THROW(stores::backUpServer(*db, file("no-such-folder/backup.mdb")), EJxcError);
    EXPECT_FALSE(QFileInfo::exists(file("no-such-folder")));
}

}  // namespace
}  // namespace servertest
