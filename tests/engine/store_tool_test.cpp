// jxcdb, run as the user runs it: init, sample and check on files in a
// temporary folder, a link written where no folder is yet, and a server that
// wants a password. The build hands the tool's path over in JXCDB.
#include "PasswordServer.h"
#include "db/schema/Schema.h"
#include "db/pg/StoreLink.h"
#include "tests/ToolRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

namespace {

using Result = ToolRun;

std::string s(const QString& text) { return text.toStdString(); }

QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

mode_t modeOf(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// Raw access to a file, as another program would have it.
class Db {
public:
    explicit Db(const QString& file) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << s(file);
    }
    ~Db() { sqlite3_close_v2(db_); }

    void exec(const QString& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "") << " in " << s(sql);
        sqlite3_free(err);
    }

    // Every row of `sql`, each cell as its storage class and value.
    using Row = std::vector<QVariant>;
    std::vector<Row> rows(const QString& sql) {
        std::vector<Row> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << s(sql);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row row;
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_NULL:
                        row.emplace_back();
                        break;
                    case SQLITE_INTEGER:
                        row.emplace_back(qint64(sqlite3_column_int64(st, c)));
                        break;
                    case SQLITE_FLOAT:
                        row.emplace_back(sqlite3_column_double(st, c));
                        break;
                    default:
                        row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                           sqlite3_column_bytes(st, c)));
                }
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return out;
    }

    QVariant scalar(const QString& sql) {
        const auto r = rows(sql);
        return r.empty() || r[0].empty() ? QVariant(QStringLiteral("<no row>")) : r[0][0];
    }

    // The whole content, every value exact, in store order.
    QString dump() {
        QString out;
        for (const schema::Table& t : schema::kTables) {
            out += QString::fromUtf8(t.name) + '\n';
            for (const Row& row : rows("SELECT * FROM " + QString::fromUtf8(t.name) + " ORDER BY rowid")) {
                for (const QVariant& v : row) {
                    if (v.isNull()) out += QStringLiteral("NULL");
                    else if (v.typeId() == QMetaType::Double) out += QString::number(v.toDouble(), 'g', 17);
                    else out += v.typeName() + QStringLiteral(":") + v.toString();
                    out += '\t';
                }
                out += '\n';
            }
        }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// A table rebuilt from the schema without column `drop` and with column
// `asText` declared TEXT.
QString rebuilt(const schema::Table& t, const char* drop, const char* asText) {
    QStringList defs;
    for (const schema::Column& c : t.columns) {
        if (drop && qstrcmp(c.name, drop) == 0) continue;
        const bool text = asText && qstrcmp(c.name, asText) == 0;
        defs << "\"" + QString::fromUtf8(c.name) + "\" " + (text ? "TEXT" : schema::declaredType(c.kind));
    }
    const QString name = QString::fromUtf8(t.name);
    return "DROP TABLE " + name + "; CREATE TABLE " + name + " (" + defs.join(", ") + ");";
}

// A figure through the windows' number text and back: 15 significant
// digits, read again in extended precision. Done here by the C library, not
// by the program's own conversions.
long double fifteenDigits(long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.14Le", v);
    return std::strtold(text, nullptr);
}
// What a stored figure reads as, and what a computed one is stored as.
long double shown(double stored) { return fifteenDigits(stored); }
long double keep(long double computed) { return fifteenDigits(computed); }
// A double with every digit, so that a difference in the last bit shows.
std::string exact(double v) { return s(QString::number(v, 'g', 17)); }
std::string exact(const QVariant& v) { return exact(v.toDouble()); }

const QStringList kSmallSample = {"--products", "20", "--lines", "500", "--seed", "7", "--until", "2021-06-30"};

class StoreToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(tool.isEmpty()) << "JXCDB must name the jxcdb executable";
    }

    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    Result run(const QStringList& args) const { return runTool(tool, args, dir.path()); }

    Result init(const QString& f) const { return run({"init", f}); }
    Result sample(const QString& f, const QStringList& options = kSmallSample) const {
        return run(QStringList{"sample", f} + options);
    }
    // Makes a store, failing the test when the tool does not.
    void made(const Result& r) const { ASSERT_EQ(r.code, 0) << s(r.err); }

    QTemporaryDir dir;
    QString tool = qEnvironmentVariable("JXCDB");
};

TEST_F(StoreToolTest, CheckAcceptsWhatInitAndSampleMake) {
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"init.db", {"init"}},
        {"sample.db", QStringList{"sample"} + kSmallSample},
        {"nothing.db", {"sample", "--products", "0", "--lines", "0"}},
        {"default.db", {"sample"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = c.args;
        args.insert(1, file(c.name));
        made(run(args));
        const Result r = run({"check", file(c.name)});
        EXPECT_EQ(r.code, 0) << s(r.err);
        EXPECT_TRUE(r.out.contains("是本程序的数据库")) << s(r.out);
        EXPECT_TRUE(r.err.isEmpty()) << s(r.err);
    }
}

TEST_F(StoreToolTest, InitMakesAPrivateStoreWithOneBlankThresholdRow) {
    const mode_t umask = ::umask(0);  // the mode must not depend on the caller's umask
    const Result r = init(file("data.mdb"));
    ::umask(umask);
    ASSERT_EQ(r.code, 0) << s(r.err);
    EXPECT_EQ(modeOf(file("data.mdb")), mode_t(0600));

    Db db(file("data.mdb"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM jxc").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM xsmx").toInt(), 0);
    const auto threshold = db.rows("SELECT * FROM kcbj");
    ASSERT_EQ(threshold.size(), 1u);
    EXPECT_TRUE(threshold[0][0].isNull());
    for (const schema::Table& t : schema::kTables)
        EXPECT_EQ(db.rows("PRAGMA table_info(" + QString::fromUtf8(t.name) + ")").size(), t.columns.size()) << t.name;
}

TEST_F(StoreToolTest, SampleFileIsPrivateToo) {
    const mode_t umask = ::umask(0);
    const Result r = sample(file("sample.db"));
    ::umask(umask);
    ASSERT_EQ(r.code, 0) << s(r.err);
    EXPECT_EQ(modeOf(file("sample.db")), mode_t(0600));
}

TEST_F(StoreToolTest, CheckRejectsWhatIsNotOurStore) {
    using Make = std::function<void(const QString&)>;
    const Make nothing = [](const QString&) {};
    const auto store = [this](const char* sql) -> Make {
        return [this, sql](const QString& f) {
            made(init(f));
            Db(f).exec(QString::fromUtf8(sql));
        };
    };
    const auto rebuiltStore = [this](const schema::Table& t, const char* drop, const char* asText) -> Make {
        return [this, table = &t, drop, asText](const QString& f) {
            made(init(f));
            Db(f).exec(rebuilt(*table, drop, asText));
        };
    };
    // A sample store with garbage written over one of its middle pages.
    const Make damaged = [this](const QString& f) {
        made(sample(f));
        const int pageSize = Db(f).scalar("PRAGMA page_size").toInt();
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / pageSize;
        ASSERT_GT(pages, 4);
        file.seek(pages / 2 * pageSize);
        QByteArray garbage(pageSize, '\0');
        for (int i = 0; i < pageSize; ++i) garbage[i] = char((i * 131 + 7) % 251);
        file.write(garbage);
    };
    // A copy cut off half-way, as by a full disk or a pulled stick.
    const Make truncated = [this](const QString& f) {
        made(sample(f));
        QFile file(f);
        ASSERT_TRUE(file.resize(file.size() / 2));
    };
    // The right id and columns, but tables made without the kind constraints.
    const auto unchecked = [this](const char* sql) -> Make {
        return [this, sql](const QString& f) {
            made(init(f));
            Db db(f);
            for (const schema::Table& t : schema::kTables) db.exec(rebuilt(t, nullptr, nullptr));
            db.exec(QString::fromUtf8(sql));
        };
    };
    const char* badValues =
        "INSERT INTO jxc (商品编号, 进货单价, 进货日期) VALUES ('P1', '12,5', '2014-01-01 00:00:00');"
        "INSERT INTO kcbj VALUES ('很多');";
    const schema::Table& jxc = schema::kTables[0];
    const schema::Table& xsmx = schema::kTables[1];
    const struct {
        const char* name;
        Make make;
        const char* says;
    } cases[] = {
        {"missing.db", nothing, "找不到数据库文件"},
        {"empty.db", [](const QString& f) { writeFile(f, {}); }, "文件是空的"},
        {"text.db", [](const QString& f) { writeFile(f, "商品编号,商品名称\nP0001,螺丝\n"); },
         "不是本程序的数据库：它不是数据库文件"},
        {"folder.db", [](const QString& f) { QDir().mkdir(f); }, "不是一个文件"},
        {"other.db", [](const QString& f) { Db(f).exec("CREATE TABLE t (a)"); },
         "：这是另一个程序的数据库文件，不是本程序的账本（应用标识为 0x0，本程序的是 0x4A584335）"},
        {"wrong-id.db", store("PRAGMA application_id = 1"),
         "这是另一个程序的数据库文件，不是本程序的账本（应用标识为 0x1，"},
        {"no-kcbj.db", store("DROP TABLE kcbj"), "缺少表 kcbj"},
        {"no-column.db", rebuiltStore(xsmx, "备注", nullptr), "表 xsmx 缺少列“备注”"},
        {"extra-column.db", store("ALTER TABLE jxc ADD COLUMN 折扣 REAL"), "表 jxc 多出列“折扣”"},
        {"text-price.db", rebuiltStore(jxc, nullptr, "进货单价"), "列“进货单价”类型为“TEXT”，应为“REAL”"},
        {"two-thresholds.db", store("INSERT INTO kcbj DEFAULT VALUES"), "表 kcbj 应有一行，实有 2 行"},
        {"no-threshold.db", store("DELETE FROM kcbj"), "表 kcbj 应有一行，实有 0 行"},
        {"damaged.db", damaged, "无法使用：文件不完整或已损坏（SQLite 的完整性检查报告："},
        {"truncated.db", truncated, "无法使用：文件不完整或已损坏（SQLite："},
        {"bad-values.db", unchecked(badValues),
         "表 jxc 的列“进货单价”有 1 个值不是数字（如“12,5”）|表 kcbj 的列“库存报警数”有 1 个值不是数字（如“很多”）"},
        {"bad-date.db", unchecked("INSERT INTO xsmx (销售日期) VALUES ('昨天')"),
         "表 xsmx 的列“销售日期”有 1 个值不是日期时间（如“昨天”）"},
        {"no-constraints.db", unchecked(""),
         "表 jxc 的列“进货单价”没有只收数字的约束|列“进货日期”没有只收日期时间的约束"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = file(c.name);
        c.make(f);
        const QByteArray before = QFileInfo(f).isFile() ? readAll(f) : QByteArray();
        const Result r = run({"check", f});
        EXPECT_EQ(r.code, 1);
        for (const QString& part : QString::fromUtf8(c.says).split('|'))
            EXPECT_TRUE(r.err.contains(part)) << s(part) << " in " << s(r.err);
        EXPECT_TRUE(r.err.contains(f)) << "names the file: " << s(r.err);
        // The reason is told in Chinese; SQLite's English only follows in brackets.
        static const QRegularExpression englishOutsideBrackets(QStringLiteral("^[^（]*[A-Za-z]+ [A-Za-z]+"));
        QString told = r.err;
        told.remove(f);
        EXPECT_FALSE(englishOutsideBrackets.match(told).hasMatch()) << s(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << s(r.out);
        if (QFileInfo(f).isFile()) {
            EXPECT_EQ(readAll(f), before) << "check must not write";
        }
    }
    EXPECT_FALSE(QFileInfo::exists(file("missing.db"))) << "check must not create";
}

// A backup asked for by hand is no automatic one; both write private copies
// and a private note of why they failed.
TEST_F(StoreToolTest, BackupByHandSaysBackupAndKeepsItsFilesPrivate) {
    const mode_t umask = ::umask(0);
    made(init(file("data.mdb")));
    const Result done = run({"backup", file("data.mdb")});
    ::umask(umask);
    ASSERT_EQ(done.code, 0) << s(done.err);
    const QStringList copies = QDir(dir.filePath("backups")).entryList({"data-*.mdb"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(modeOf(dir.filePath("backups/" + copies[0])), mode_t(0600));

    QFile store(file("data.mdb"));
    ASSERT_TRUE(store.resize(4096));  // cut off, as by a full disk
    const mode_t umask2 = ::umask(0);
    const Result failed = run({"backup", file("data.mdb")});
    ::umask(umask2);
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.err.startsWith("备份失败：")) << s(failed.err);
    EXPECT_FALSE(failed.err.contains("自动")) << s(failed.err);
    EXPECT_TRUE(failed.err.contains("文件不完整或已损坏（SQLite：")) << s(failed.err);
    EXPECT_EQ(modeOf(dir.filePath("backup-failure.txt")), mode_t(0600));
}

// The launcher shows what init says in a window: plain Chinese.
TEST_F(StoreToolTest, InitWhereNoFileCanBeMadeSaysWhyInChinese) {
    const Result r = init(file("没有的文件夹/data.mdb"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(s(r.err), s("jxcdb：无法创建“" + file("没有的文件夹/data.mdb") + "”：文件夹不存在\n"));
}

TEST_F(StoreToolTest, InitAndSampleLeaveAnExistingFileAlone) {
    const QByteArray precious = "上个月的账\n";
    for (const char* command : {"init", "sample"}) {
        SCOPED_TRACE(command);
        const QString f = file("data.mdb");
        writeFile(f, precious);
        ASSERT_TRUE(
            QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const Result r = run({command, f});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("已存在")) << s(r.err);
        EXPECT_EQ(readAll(f), precious);
        EXPECT_EQ(modeOf(f), mode_t(0644));
        QFile::remove(f);
    }
}

TEST_F(StoreToolTest, SampleIsTheSameForTheSameSeed) {
    made(sample(file("a.db")));
    made(sample(file("b.db")));
    QStringList otherSeed = kSmallSample;
    otherSeed[otherSeed.indexOf("--seed") + 1] = "8";
    made(sample(file("c.db"), otherSeed));

    const QString a = Db(file("a.db")).dump();
    EXPECT_EQ(s(Db(file("b.db")).dump()), s(a));
    EXPECT_EQ(readAll(file("b.db")), readAll(file("a.db")));
    EXPECT_NE(Db(file("c.db")).dump(), a);
}

// Each query counts the rows that break one rule.
TEST_F(StoreToolTest, SampleFiguresAgree) {
    made(sample(file("s.db")));
    Db db(file("s.db"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM jxc").toInt(), 20);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM xsmx").toInt(), 500);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM kcbj").toInt(), 1);

    const QString sums =
        "jxc LEFT JOIN (SELECT 商品编号 AS code, count(*) AS n, sum(销售数量) AS q, sum(销售金额) AS a, "
        "sum(销售利润) AS p FROM xsmx GROUP BY 商品编号) ON code = jxc.商品编号";
    const struct {
        const char* rule;
        QString bad;
    } rules[] = {
        {"销售数量 is the sum of the lines",
         "SELECT count(*) FROM " + sums + " WHERE abs(销售数量 - ifnull(q, 0)) > 1e-6"},
        {"销售金额 is the sum of the lines",
         "SELECT count(*) FROM " + sums + " WHERE abs(销售金额 - ifnull(a, 0)) > 1e-6"},
        {"销售利润 is the sum of the line profits",
         "SELECT count(*) FROM " + sums + " WHERE n > 0 AND (销售利润 IS NULL OR abs(销售利润 - p) > 1e-6)"},
        {"销售利润 is what a sale computes",
         "SELECT count(*) FROM jxc WHERE abs(销售利润 - (销售金额 - 销售数量 * 进货单价)) > 1e-6"},
        {"an unsold product has no profit yet",
         "SELECT count(*) FROM " + sums +
             " WHERE n IS NULL AND (销售利润 IS NOT NULL OR 销售数量 <> 0 OR 销售金额 <> 0)"},
        {"库存数量 = 进货数量 - 销售数量",
         "SELECT count(*) FROM jxc WHERE abs(库存数量 - (进货数量 - 销售数量)) > 1e-6"},
        {"库存金额 = 库存数量 × 进货单价", "SELECT count(*) FROM jxc WHERE abs(库存金额 - 库存数量 * 进货单价) > 1e-6"},
        {"进货金额 = 进货数量 × 进货单价", "SELECT count(*) FROM jxc WHERE abs(进货金额 - 进货数量 * 进货单价) > 1e-6"},
        {"no product is oversold", "SELECT count(*) FROM jxc WHERE 库存数量 < 0"},
        {"a line's profit is amount less cost",
         "SELECT count(*) FROM xsmx x JOIN jxc j USING (商品编号) "
         "WHERE abs(x.销售利润 - (x.销售金额 - x.销售数量 * j.进货单价)) > 1e-6"},
        {"a line copies its product",
         "SELECT count(*) FROM xsmx x LEFT JOIN jxc j USING (商品编号) WHERE j.rowid IS NULL "
         "OR x.商品名称 IS NOT j.商品名称 OR x.商品规格 IS NOT j.商品规格 OR x.商品型号 IS NOT j.商品型号 "
         "OR x.单位 IS NOT j.单位"},
        {"product codes are unique", "SELECT count(*) - count(DISTINCT 商品编号) FROM jxc"},
        {"dates lie in 2014 .. --until",
         "SELECT (SELECT count(*) FROM jxc WHERE 进货日期 NOT BETWEEN '2014-01-01 00:00:00' AND '2021-06-30 00:00:00') + "
         "(SELECT count(*) FROM xsmx WHERE 销售日期 NOT BETWEEN '2014-01-01 00:00:00' AND '2021-06-30 00:00:00')"},
        {"sales lie in the two years up to --until",
         "SELECT count(*) FROM xsmx WHERE 销售日期 < '2019-06-30 00:00:00'"},
        {"purchases lie from a year before the sales",
         "SELECT count(*) FROM jxc WHERE 进货日期 < '2018-06-30 00:00:00'"},
        {"nothing is sold before it is bought",
         "SELECT count(*) FROM xsmx x JOIN jxc j USING (商品编号) WHERE x.销售日期 < j.进货日期"},
        {"lines are stored in the order they were sold",
         "SELECT count(*) FROM xsmx a JOIN xsmx b ON b.rowid = a.rowid + 1 WHERE b.销售日期 < a.销售日期"},
    };
    for (const auto& r : rules) EXPECT_EQ(db.scalar(r.bad).toInt(), 0) << r.rule;
    // The charts open on the month of today: it has sales.
    EXPECT_GT(db.scalar("SELECT count(*) FROM xsmx WHERE 销售日期 >= '2021-06-01 00:00:00'").toInt(), 0);
}

// A small sample worked by hand: a line's profit is its amount less its
// quantity at the product's price, a product's totals are its lines' sums,
// its stock what was bought less what was sold, at its price; all in
// decimals. The store holds the double nearest each, to the last bit.
TEST_F(StoreToolTest, SmallSampleFiguresAreTheDecimalResultsToTheLastBit) {
    made(sample(file("s.db"), {"--products", "3", "--lines", "8", "--seed", "5", "--until", "2021-06-30"}));
    Db db(file("s.db"));
    // P0001 costs 6.1, P0002 131.56, P0003 32.32.
    const struct {
        const char* code;
        double quantity, amount, profit;
    } lines[] = {
        {"P0001", 2, 16.4836, 4.2836}, {"P0001", 18, 151.38, 41.58}, {"P0002", 9, 1347.309, 163.269},
        {"P0003", 20, 754, 107.6},     {"P0001", 1, 8.2418, 2.1418}, {"P0002", 2, 299.402, 36.282},
        {"P0002", 1, 157.58, 26.02},   {"P0001", 13, 97.63, 18.33},
    };
    const auto stored = db.rows("SELECT 商品编号, 销售数量, 销售金额, 销售利润 FROM xsmx ORDER BY rowid");
    ASSERT_EQ(stored.size(), std::size(lines));
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(stored[i][0].toString(), lines[i].code);
        EXPECT_EQ(exact(stored[i][1]), exact(lines[i].quantity));
        EXPECT_EQ(exact(stored[i][2]), exact(lines[i].amount));
        EXPECT_EQ(exact(stored[i][3]), exact(lines[i].profit));
    }
    const struct {
        const char* code;
        double price, bought, sold, amount, profit, stock, stockValue;
    } products[] = {
        {"P0001", 6.1, 40, 34, 273.7354, 66.3354, 6, 36.6},
        {"P0002", 131.56, 187, 12, 1804.291, 225.571, 175, 23023},
        {"P0003", 32.32, 161, 20, 754, 107.6, 141, 4557.12},
    };
    const auto totals = db.rows(
        "SELECT 商品编号, 进货单价, 进货数量, 销售数量, 销售金额, 销售利润, 库存数量, 库存金额 FROM jxc ORDER BY rowid");
    ASSERT_EQ(totals.size(), std::size(products));
    for (size_t i = 0; i < totals.size(); ++i) {
        const auto& p = products[i];
        SCOPED_TRACE(p.code);
        EXPECT_EQ(totals[i][0].toString(), p.code);
        const double expected[] = {p.price, p.bought, p.sold, p.amount, p.profit, p.stock, p.stockValue};
        for (size_t c = 0; c < std::size(expected); ++c)
            EXPECT_EQ(exact(totals[i][int(c) + 1]), exact(expected[c])) << c;
    }
}

// The totals are not merely close: replaying the lines in store order with
// the windows' number text gives every figure to the last bit.
TEST_F(StoreToolTest, SampleTotalsAreWhatReplayingTheSalesGives) {
    made(sample(file("s.db")));
    Db db(file("s.db"));
    std::map<QString, long double> cost;
    for (const auto& p : db.rows("SELECT 商品编号, 进货单价 FROM jxc")) cost[p[0].toString()] = shown(p[1].toDouble());

    struct Totals {
        long double qty = 0, amount = 0;
        int lines = 0;
    };
    std::map<QString, Totals> totals;
    for (const auto& l : db.rows("SELECT 商品编号, 销售数量, 销售金额, 销售利润 FROM xsmx ORDER BY rowid")) {
        const QString code = l[0].toString();
        const long double qty = shown(l[1].toDouble()), amount = shown(l[2].toDouble());
        EXPECT_EQ(exact(l[3]), exact(keep(amount - qty * cost[code]))) << "line profit of " << s(code);
        Totals& t = totals[code];
        t.qty = keep(qty + t.qty);
        t.amount = keep(amount + t.amount);
        ++t.lines;
    }
    int sold = 0;
    for (const auto& p :
         db.rows("SELECT 商品编号, 进货数量, 销售数量, 销售金额, 销售利润, 库存数量, 库存金额 FROM jxc")) {
        const QString code = p[0].toString();
        SCOPED_TRACE(s(code));
        const Totals t = totals[code];
        sold += t.lines > 0;
        EXPECT_EQ(exact(p[2]), exact(t.qty));
        EXPECT_EQ(exact(p[3]), exact(t.amount));
        if (t.lines > 0) {
            EXPECT_EQ(exact(p[4]), exact(keep(t.amount - t.qty * cost[code])));
        }
        const long double stock = keep(shown(p[1].toDouble()) - t.qty);
        EXPECT_EQ(exact(p[5]), exact(stock));
        EXPECT_EQ(exact(p[6]), exact(keep(stock * cost[code])));
    }
    EXPECT_GT(sold, 10) << "most products sell";
}

TEST_F(StoreToolTest, UsageErrorsExitWithTwoAndMakeNothing) {
    const QStringList cases[] = {
        {},
        {"frobnicate", "x.db"},
        {"init"},
        {"init", "x.db", "y.db"},
        {"check"},
        {"check", "x.db", "y.db"},
        {"check", "--repair"},
        {"check", "x.db", "--repair", "y.db"},
        {"check", "x.db", "--fix"},
        {"sample"},
        {"sample", "x.db", "--lines"},
        {"sample", "x.db", "--lines", "many"},
        {"sample", "x.db", "--lines", "-1"},
        {"sample", "x.db", "--products=-5"},
        {"sample", "x.db", "--seed", "-1"},
        {"sample", "x.db", "--until", "2013-12-31"},
        {"sample", "x.db", "--until", "2020-02-30"},
        {"sample", "x.db", "--colour", "red"},
        {"sample", "x.db", "--products", "0", "--lines", "5"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(s(args.join(' ')));
        const Result r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains("用法")) << s(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << s(r.out);
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << s(QDir(dir.path()).entryList().join(' '));

    const Result help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("jxcdb sample FILE")) << s(help.out);
}

// A till that never ran the program has no data folder: the link makes it,
// the user's alone, with the folders above it; an existing folder is left
// as it is, and a refused link makes nothing.
TEST_F(StoreToolTest, LinkMakesAMissingDataFolderForTheUserAlone) {
    const QString uri = QStringLiteral("postgresql://jxc_till@shop/jxc");
    const QString data = file("home/.local/share/jxc");
    const Result linked = run({"link", data + "/data.mdb", uri});
    EXPECT_EQ(linked.code, 0) << s(linked.err);
    EXPECT_EQ(modeOf(data), mode_t(0700));
    EXPECT_EQ(modeOf(data + "/data.mdb"), mode_t(0600));
    EXPECT_EQ(readStoreLink(data + "/data.mdb"), std::optional<QString>(uri));

    ASSERT_TRUE(QDir().mkpath(file("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(file("shared")).constData(), 0755), 0);
    made(run({"link", file("shared/data.mdb"), uri}));
    EXPECT_EQ(modeOf(file("shared")), mode_t(0755));

    const Result refused = run({"link", file("other/jxc/data.mdb"), "postgresql://jxc_till:secret@shop/jxc"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_FALSE(QFileInfo::exists(file("other"))) << "a refused link made its folder";
}

// jxcdb on a server that wants a password nobody gave. At a terminal (here
// a pseudo-terminal) it asks for it as psql does, without echo, and never
// shows it; with no terminal it asks nothing and says where the password goes.
// What a terminal shows of a run of the tool, and its exit code.
std::pair<QString, int> shownAtTerminal(const QString& tool, const QStringList& args, const QString& folder) {
    std::vector<QByteArray> argBytes{QFile::encodeName(tool)};
    for (const QString& a : args) argBytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes) argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (::chdir(dir.constData()) == 0) ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return {};
    }
    QByteArray shown;
    for (;;) {
        pollfd fd{terminal, POLLIN, 0};
        if (::poll(&fd, 1, 120'000) <= 0) {  // a bound for a hang only
            ::kill(child, SIGKILL);
            ADD_FAILURE() << "the tool hangs";
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;
        shown.append(buffer, n);
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {QString::fromUtf8(shown), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A long command shows how far it is on a terminal, on one line it clears
// at the end; elsewhere (a script, a log) it says nothing of it.
TEST_F(StoreToolTest, LongCommandsShowTheirProgressOnATerminalOnly) {
    const QStringList options = {"--products", "300", "--lines", "20000"};
    const auto [shown, code] = shownAtTerminal(tool, QStringList{"sample", file("t.mdb")} + options, dir.path());
    EXPECT_EQ(code, 0) << s(shown);
    EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("\r写入 [1-9][0-9]?%")))) << s(shown);
    EXPECT_TRUE(shown.contains(QStringLiteral("\r\033[K已创建示例数据库"))) << s(shown);
    const Result quiet = sample(file("u.mdb"), options);
    made(quiet);
    EXPECT_TRUE(quiet.err.isEmpty()) << s(quiet.err);

    QFile csv(file("products.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("商品编号,进货单价,进货数量\n");
    for (int i = 0; i < 5000; ++i) csv.write("N" + QByteArray::number(i) + ",1.5,2\n");
    csv.close();
    const auto [imported, importCode] =
        shownAtTerminal(tool, {"import", file("t.mdb"), file("products.csv")}, dir.path());
    EXPECT_EQ(importCode, 0) << s(imported);
    EXPECT_TRUE(imported.contains(QStringLiteral("\r读取 "))) << s(imported);
    EXPECT_TRUE(imported.contains(QStringLiteral("\r写入 100%"))) << s(imported);
    EXPECT_TRUE(imported.contains(QStringLiteral("已导入 5000 个商品"))) << s(imported);
    const Result quietImport = run({"import", file("u.mdb"), file("products.csv")});
    EXPECT_EQ(quietImport.code, 0);
    EXPECT_TRUE(quietImport.err.isEmpty()) << s(quietImport.err);

    const auto [backedUp, backupCode] = shownAtTerminal(tool, {"backup", file("t.mdb")}, dir.path());
    EXPECT_EQ(backupCode, 0) << s(backedUp);
    EXPECT_TRUE(backedUp.contains(QStringLiteral("\r备份 100%\r\033[K已备份到"))) << s(backedUp);
}

class ToolPasswordTest : public StoreToolTest {
protected:
    void SetUp() override {
        StoreToolTest::SetUp();
        // No password from the test's surroundings.
        saved[0] = qgetenv("PGPASSWORD");
        saved[1] = qgetenv("PGPASSFILE");
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", QFile::encodeName(file("no-pgpass")));
        writeStoreLink(file("data.mdb"), uri());
        made(sample(file("books.mdb")));
    }
    void TearDown() override {
        auto restore = [](const char* name, const QByteArray& value) {
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        };
        restore("PGPASSWORD", saved[0]);
        restore("PGPASSFILE", saved[1]);
    }

    QString uri() const { return "postgresql://clerk@/books?host=" + dir.path() + "&port=" + QString::number(kPort); }

    // Every command that reaches the server.
    std::vector<QStringList> commands() const {
        return {{"check", uri()},
                {"init", uri()},
                {"sample", uri()},
                {"load", uri(), file("books.mdb")},
                {"check", "data.mdb"}};
    }

    struct AtTerminal {
        QString shown;      // all the terminal showed
        int code = -1;      // the exit code, -1 when a signal ended the tool
        bool echo = false;  // whether the terminal echoes again after the tool
    };
    // The tool with a pseudo-terminal as its input and output: types
    // `keys` once the prompt shows.
    AtTerminal atTerminal(const QStringList& args, const QByteArray& keys) const {
        const QByteArray program = QFile::encodeName(tool), folder = QFile::encodeName(dir.path());
        std::vector<QByteArray> argBytes{program};
        for (const QString& a : args) argBytes.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& a : argBytes) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(nullptr);

        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            if (::chdir(folder.constData()) == 0) ::execve(program.constData(), argv.data(), env.data());
            ::_exit(127);
        }
        if (child < 0) {
            ADD_FAILURE() << "forkpty: " << std::strerror(errno);
            return {};
        }
        QByteArray shown;
        bool typed = false;
        for (;;) {
            // A bound for a hang only.
            pollfd fd{terminal, POLLIN, 0};
            if (::poll(&fd, 1, 60'000) <= 0) {
                ADD_FAILURE() << "the tool hangs; it showed: " << shown.constData();
                ::kill(child, SIGKILL);
                break;
            }
            char buffer[512];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0) break;  // the tool ended: the terminal is closed
            shown.append(buffer, n);
            if (!typed && shown.contains(kPrompt.toUtf8())) {
                typed = true;
                EXPECT_EQ(::write(terminal, keys.constData(), size_t(keys.size())), keys.size());
            }
        }
        // The master shows the settings the tool left on its side.
        termios left{};
        const bool echo = ::tcgetattr(terminal, &left) == 0 && (left.c_lflag & ECHO) != 0;
        ::close(terminal);
        int status = 0;
        ::waitpid(child, &status, 0);
        return {QString::fromUtf8(shown), WIFEXITED(status) ? WEXITSTATUS(status) : -1, echo};
    }

    static constexpr int kPort = 5999;
    const QString kPrompt = QStringLiteral("用户 clerk 的密码：");
    QByteArray saved[2];
};

TEST_F(ToolPasswordTest, WithNoTerminalItAsksNothingAndSaysWhereThePasswordGoes) {
    for (const QStringList& args : commands()) {
        SCOPED_TRACE(s(args.join(' ')));
        PasswordServer server(dir.path(), kPort);
        const Result r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("数据库服务器要求密码，但没有提供。请把密码写在 ~/.pgpass 文件里")) << s(r.err);
        EXPECT_FALSE(r.err.contains("密码：") || r.out.contains("密码：")) << s(r.err);
        EXPECT_EQ(server.connections(), 1);
        EXPECT_TRUE(server.passwords().empty());
    }
}

TEST_F(ToolPasswordTest, AtATerminalItAsksWithoutEchoAndNeverShowsThePassword) {
    const QByteArray password = "s3cret-口令";
    for (const QStringList& args : commands()) {
        SCOPED_TRACE(s(args.join(' ')));
        PasswordServer server(dir.path(), kPort);
        const auto [shown, code, echo] = atTerminal(args, password + '\n');
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(echo) << "the terminal was left without echo";
        EXPECT_TRUE(shown.contains(kPrompt)) << s(shown);
        EXPECT_EQ(server.passwords(), std::vector<QByteArray>{password}) << "the typed password went to the server";
        EXPECT_EQ(server.connections(), 2);
        // The server refused it: the tool says so, and the password shows nowhere.
        EXPECT_TRUE(shown.contains("数据库服务器拒绝登录：密码错误")) << s(shown);
        EXPECT_FALSE(shown.contains(QString::fromUtf8(password))) << s(shown);
    }
}

// Nothing typed at the prompt (Enter alone, or the end of input): the tool
// tries no further and says what it says with no terminal.
TEST_F(ToolPasswordTest, AnEmptyAnswerEndsWithTheSameAdvice) {
    PasswordServer server(dir.path(), kPort);
    const auto [shown, code, echo] = atTerminal({"check", uri()}, "\n");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(shown.contains(kPrompt)) << s(shown);
    EXPECT_TRUE(shown.contains("数据库服务器要求密码，但没有提供")) << s(shown);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(server.passwords().empty());
}

// Ctrl+C at the prompt ends the tool and gives the terminal its echo back.
TEST_F(ToolPasswordTest, GivingUpAtThePromptLeavesTheTerminalEchoing) {
    PasswordServer server(dir.path(), kPort);
    const auto [shown, code, echo] = atTerminal({"init", uri()}, "\x03");
    EXPECT_TRUE(shown.contains(kPrompt)) << s(shown);
    EXPECT_EQ(code, -1) << "the interrupt ended it";
    EXPECT_TRUE(echo) << "the terminal was left without echo";
    EXPECT_TRUE(server.passwords().empty());
}

}  // namespace
