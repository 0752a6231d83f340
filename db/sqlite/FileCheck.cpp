#include "db/sqlite/FileCheck.h"

#include "core/TenThousandths.h"
#include "db/schema/ColumnFault.h"
#include "db/schema/KeptSums.h"
#include "db/schema/Schema.h"
#include "db/sqlite/StoreErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <sqlite3.h>

namespace {

// Tells a check's progress from SQLite's progress handler, which runs every
// few hundred thousand steps of its engine, and stops the check when told.
// SQLite's integrity check takes about 2,600 steps per page of the file,
// whatever its size, which gives its share of the whole; the checks of the
// values after it go column by column, weighed by their table's rows.
class CheckSteps {
public:
    static constexpr int kEvery = 200000;
    static constexpr double kIntegrityShare = 0.7;
    static constexpr double kStepsPerPage = 2600;
    static constexpr double kStepsPerValue = 40;  // about, for a check of one column's values

    CheckSteps(sqlite3* db, const CheckProgress& progress) : db_(db), progress_(progress) {
        if (!progress_) return;
        sqlite3_progress_handler(db_, kEvery, &CheckSteps::onSteps, this);
    }
    ~CheckSteps() {
        if (progress_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    // The part of the whole that the next stage is, from `from` to `to`,
    // expected to take `steps` steps of the engine.
    void stage(double from, double to, double steps) {
        from_ = from;
        to_ = to;
        expected_ = std::max(1.0, steps);
        done_ = 0;
        told(from);
    }
    bool stopped() const { return stopped_; }

private:
    static int onSteps(void* self) {
        auto* me = static_cast<CheckSteps*>(self);
        me->done_ += kEvery;
        me->told(me->from_ + (me->to_ - me->from_) * std::min(1.0, me->done_ / me->expected_));
        // Non-zero interrupts the statement; the check then ends as stopped.
        return me->stopped_ ? 1 : 0;
    }
    void told(double fraction) {
        if (progress_ && !stopped_ && !progress_(fraction)) stopped_ = true;
    }

    sqlite3* db_;
    const CheckProgress& progress_;
    double from_ = 0, to_ = 0, expected_ = 1, done_ = 0;
    bool stopped_ = false;
};

// Closes the read-only handle on every way out.
struct ReadOnlyDb {
    sqlite3* db = nullptr;
    ~ReadOnlyDb() { sqlite3_close_v2(db); }
};

// Runs one statement; `row` sees each result row. Returns false on an error.
template <typename RowFn>
bool eachRow(sqlite3* db, const QByteArray& sql, RowFn row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

QString textAt(sqlite3_stmt* st, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
}

// The columns the schema gives `table`, with their declared types.
std::vector<ColumnInfo> schemaColumns(const schema::Table& table) {
    std::vector<ColumnInfo> columns;
    for (const schema::Column& c : table.columns)
        columns.push_back({QString::fromUtf8(c.name), QString::fromLatin1(schema::declaredType(c.kind))});
    return columns;
}

QString quoted(const char* name) { return "\"" + QString::fromUtf8(name) + "\""; }

// Whitespace runs as one blank, so a definition is found however it is laid out.
QString simplified(const QString& sql) { return sql.simplified(); }

// SQLite's own integrity check: empty when it says "ok", else its first
// findings. A store too damaged to be checked at all says so too.
QString integrityFault(sqlite3* db) {
    QStringList found;
    int rows = 0;
    const bool read = eachRow(db, "PRAGMA integrity_check(20)", [&](sqlite3_stmt* st) {
        ++rows;
        const QString line = textAt(st, 0);
        if (line != QLatin1String("ok") && found.size() < 3) found << line;
    });
    if (!read) return QString::fromUtf8(sqlite3_errmsg(db));
    if (found.isEmpty()) return {};
    return found.join(QStringLiteral("；")) + (rows > found.size() ? QStringLiteral("……") : QString());
}

// The kind constraints the schema gives each table, as stored in the file.
QStringList constraintFaults(sqlite3* db, const schema::Table& table) {
    QString sql;
    eachRow(db,
            "SELECT sql FROM sqlite_master WHERE type='table' AND name='" + QByteArray(table.name) + "' COLLATE NOCASE",
            [&](sqlite3_stmt* st) { sql = simplified(textAt(st, 0)); });
    QStringList faults;
    for (const schema::Column& c : table.columns) {
        if (schema::kindCondition(c).isEmpty()) continue;
        if (!sql.contains(simplified(schema::columnDefinition(c))))
            faults << "表 " + QString::fromUtf8(table.name) + " 的列“" + QString::fromUtf8(c.name) + "”没有" +
                          (c.kind == FieldKind::Number ? "只收数字的" : "只收日期时间的") + "约束";
    }
    return faults;
}

// Values that are not of their column's kind, by column: how many, and one of them.
QStringList kindFaults(sqlite3* db, const schema::Table& table, bool* readable) {
    QStringList faults;
    for (const schema::Column& c : table.columns) {
        const QByteArray where =
            " FROM \"" + QByteArray(table.name) + "\" WHERE NOT (" + schema::storedKindCondition(c).toUtf8() + ")";
        qint64 count = 0;
        QString example;
        const bool ok =
            eachRow(db, "SELECT count(*)" + where, [&](sqlite3_stmt* st) { count = sqlite3_column_int64(st, 0); }) &&
            (count == 0 || eachRow(db, "SELECT " + quoted(c.name).toUtf8() + where + " LIMIT 1",
                                   [&](sqlite3_stmt* st) { example = textAt(st, 0); }));
        if (!ok) {
            *readable = false;
            return faults;
        }
        if (count == 0) continue;
        const char* kind = c.kind == FieldKind::Number ? "数字" : c.kind == FieldKind::DateTime ? "日期时间" : "文本";
        faults << "表 " + QString::fromUtf8(table.name) + " 的列“" + QString::fromUtf8(c.name) + "”有 " +
                      QString::number(count) + " 个值不是" + kind + "（如“" + example + "”）";
    }
    return faults;
}

// "“file”无法使用：reason（SQLite：engine's words）"
StoreCheckResult unreadable(const QString& file, sqlite3* db) {
    const int code = db ? sqlite3_errcode(db) : SQLITE_NOMEM;
    const QString engine = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    return {false, file + "无法使用：" + storeFaultReason(code, engine)};
}

// Whether a read failed only for now (a lock, a journal to roll back first,
// no right to open it): opening the store says why, and nothing is wrong
// with the file itself.
bool passingTrouble(sqlite3* db) {
    switch (sqlite3_errcode(db) & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_ERROR:
            return false;
        default:
            return true;
    }
}

// The file's own faults that keep it from being the books, found without
// reading its rows: not a file, not a database, another program's database,
// a missing table or column. `rollBack` lets a write a crash cut off be
// rolled back first, as opening the store would.
struct Identity {
    ReadOnlyDb h;
    std::optional<StoreCheckResult> fault;  // none: it is this program's books
    bool passed = false;                    // could not be looked at now
};

void checkIdentity(const QString& path, bool rollBack, Identity& id) {
    const QString file = "“" + path + "”";
    auto notOurs = [&](const QString& why) { id.fault = StoreCheckResult{false, file + "不是本程序的数据库：" + why}; };

    const QFileInfo info(path);
    if (!info.exists()) {
        id.fault = StoreCheckResult{false, "找不到数据库文件" + file};
        return;
    }
    if (!info.isFile()) return notOurs(QStringLiteral("它不是一个文件"));
    // SQLite takes an empty file for an empty database; it is no store.
    if (info.size() == 0) return notOurs(QStringLiteral("文件是空的"));

    qint64 appId = 0;
    bool read = false;
    for (const int flags : {SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE}) {
        sqlite3_close_v2(id.h.db);
        id.h.db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &id.h.db, flags, nullptr) != SQLITE_OK) {
            id.passed = id.h.db && passingTrouble(id.h.db);
            id.fault = unreadable(file, id.h.db);
            return;
        }
        // At start a lock is no fault of the file: opening the store waits for it.
        if (rollBack) sqlite3_busy_timeout(id.h.db, 2000);
        read =
            eachRow(id.h.db, "PRAGMA application_id", [&](sqlite3_stmt* st) { appId = sqlite3_column_int64(st, 0); });
        // A write cut off by a crash left its journal behind: the store is
        // what it was before that write, once SQLite has rolled it back, as
        // the program's next start does too. Only a writer can do that.
        if (read || !rollBack || sqlite3_extended_errcode(id.h.db) != SQLITE_READONLY_ROLLBACK) break;
    }
    if (!read) {
        if (sqlite3_errcode(id.h.db) == SQLITE_NOTADB)
            return notOurs(QStringLiteral("它不是数据库文件，也可能已严重损坏（SQLite：") +
                           QString::fromUtf8(sqlite3_errmsg(id.h.db)) + "）");
        id.passed = passingTrouble(id.h.db);
        id.fault = unreadable(file, id.h.db);
        return;
    }
    if (appId != schema::kApplicationId) {
        id.fault = StoreCheckResult{false, file + "：这是另一个程序的数据库文件，不是本程序的账本（应用标识为 0x" +
                                               QString::number(quint32(appId), 16).toUpper() + "，本程序的是 0x" +
                                               QString::number(quint32(schema::kApplicationId), 16).toUpper() + "）"};
        return;
    }

    for (const schema::Table& table : schema::kTables) {
        const QString t = QString::fromUtf8(table.name);
        int tables = 0;
        const QByteArray exists = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='" +
                                  QByteArray(table.name) + "' COLLATE NOCASE";
        std::vector<ColumnInfo> columns;
        const bool read =
            eachRow(id.h.db, exists, [&](sqlite3_stmt* st) { tables = sqlite3_column_int(st, 0); }) &&
            eachRow(id.h.db, "PRAGMA table_info(\"" + QByteArray(table.name) + "\")", [&](sqlite3_stmt* st) {
                columns.push_back({textAt(st, 1), textAt(st, 2)});
            });
        if (!read) {
            id.passed = passingTrouble(id.h.db);
            id.fault = unreadable(file, id.h.db);
            return;
        }
        // The program adds a table of a later version at opening.
        if (tables == 0 && table.addedLater) continue;
        if (tables == 0) return notOurs("缺少表 " + t);
        if (const QString fault = columnFault(t, schemaColumns(table), columns); !fault.isEmpty())
            return notOurs(fault);
    }
}

}  // namespace

StoreCheckResult checkStore(const QString& path, const CheckProgress& progress) {
    const QString file = "“" + path + "”";
    Identity id;
    checkIdentity(path, true, id);
    if (id.fault) return *id.fault;
    sqlite3* db = id.h.db;
    CheckSteps steps(db, progress);
    const StoreCheckResult stopped{false, file + "的检查已停止", true};

    qint64 pages = 0;
    eachRow(db, "PRAGMA page_count", [&](sqlite3_stmt* st) { pages = sqlite3_column_int64(st, 0); });
    steps.stage(0, CheckSteps::kIntegrityShare, double(pages) * CheckSteps::kStepsPerPage);
    const QString integrity = integrityFault(db);
    if (steps.stopped()) return stopped;
    if (!integrity.isEmpty())
        return {false, file + "无法使用：文件不完整或已损坏（SQLite 的完整性检查报告：" + integrity + "）"};

    // The tables' shares of the checks of the values, by their rows.
    std::vector<double> tableRows;
    std::vector<bool> present;
    double allRows = 0;
    for (const schema::Table& table : schema::kTables) {
        qint64 n = 0;
        int tables = 0;
        eachRow(db,
                "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='" + QByteArray(table.name) +
                    "' COLLATE NOCASE",
                [&](sqlite3_stmt* st) { tables = sqlite3_column_int(st, 0); });
        present.push_back(tables > 0);
        if (tables > 0)
            eachRow(db, "SELECT count(*) FROM \"" + QByteArray(table.name) + "\"",
                    [&](sqlite3_stmt* st) { n = sqlite3_column_int64(st, 0); });
        tableRows.push_back(double(n) + 1);
        allRows += tableRows.back();
    }
    // A store made without the kind constraints may hold what no window
    // could read back as its kind; both are named, the values first.
    QStringList faults, missing;
    double at = CheckSteps::kIntegrityShare;
    for (size_t t = 0; t < std::size(schema::kTables); ++t) {
        const schema::Table& table = schema::kTables[t];
        if (!present[t]) continue;
        const double share = (1 - CheckSteps::kIntegrityShare) * tableRows[t] / allRows;
        steps.stage(at, at + share, tableRows[t] * double(std::size(table.columns)) * CheckSteps::kStepsPerValue);
        at += share;
        bool readable = true;
        faults << kindFaults(db, table, &readable);
        if (steps.stopped()) return stopped;
        if (!readable) return unreadable(file, db);
        missing << constraintFaults(db, table);
    }
    faults << missing;
    if (!faults.isEmpty()) return {false, file + "的数据有误：" + faults.join(QStringLiteral("；"))};

    qint64 rows = -1;
    if (!eachRow(db, "SELECT count(*) FROM kcbj", [&](sqlite3_stmt* st) { rows = sqlite3_column_int64(st, 0); }))
        return unreadable(file, db);
    if (rows != 1) return {false, file + "不是本程序的数据库：表 kcbj 应有一行，实有 " + QString::number(rows) + " 行"};

    return {true, file + "是本程序的数据库。"};
}

StoreCheckResult checkStoreIdentity(const QString& path) {
    Identity id;
    checkIdentity(path, false, id);
    if (!id.fault || id.passed || !QFileInfo::exists(path)) return {true, {}};
    return *id.fault;
}

namespace {
// A count of ten-thousandths as the figure a footer shows.
QString figure(long double tenThousandths) {
    QString text = QString::number(double(tenThousandths / 10000.0L), 'f', 4);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text;
}
}  // namespace

QString keptSumsFault(const QString& path) {
    const QString file = "“" + path + "”";
    Identity id;
    checkIdentity(path, false, id);
    if (id.fault) return {};
    sqlite3* db = id.h.db;
    QStringList faults;
    for (const schema::Table& t : schema::kTables) {
        if (!schema::keepsSums(t)) continue;
        const QString sums = schema::keptSumsTable(t);
        // The kept row, column by column; a file without one keeps none.
        std::vector<std::pair<QByteArray, double>> kept;
        qint64 keptRows = -1, rows = 0;
        bool exact = false;
        int keptCount = 0;
        if (!eachRow(db, "SELECT * FROM " + sums.toUtf8(), [&](sqlite3_stmt* st) {
                if (++keptCount > 1) return;
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const QByteArray name = sqlite3_column_name(st, c);
                    if (name == schema::kKeptRows) keptRows = sqlite3_column_int64(st, c);
                    else if (name == schema::kKeptExact) exact = sqlite3_column_int64(st, c) == 1;
                    else kept.emplace_back(name, sqlite3_column_double(st, c));
                }
            }))
            continue;
        if (keptCount != 1) {
            faults << "记下销售明细合计的表 " + sums + " 应有一行，实有 " + QString::number(keptCount) + " 行";
            continue;
        }
        // Sums no longer exact are shown by no window and made anew at the next opening.
        if (!exact) continue;
        // The lines' sums as the footer counts them, value by value.
        QStringList columns;
        for (const auto& [name, value] : kept) columns << "\"" + QString::fromUtf8(name) + "\"";
        std::vector<long double> summed(kept.size(), 0);
        bool countable = true;
        const bool read = eachRow(db,
                                  "SELECT " + (columns.isEmpty() ? QStringLiteral("1") : columns.join(", ")).toUtf8() +
                                      " FROM \"" + QByteArray(t.name) + "\"",
                                  [&](sqlite3_stmt* st) {
                                      ++rows;
                                      for (size_t c = 0; c < kept.size(); ++c) {
                                          const int type = sqlite3_column_type(st, int(c));
                                          if (type == SQLITE_NULL) continue;
                                          const double v = sqlite3_column_double(st, int(c));
                                          if ((type != SQLITE_FLOAT && type != SQLITE_INTEGER) ||
                                              !(std::fabs(v) < tenthousandths::kRoundedBelow))
                                              countable = false;
                                          else summed[c] += tenthousandths::of(v);
                                      }
                                  });
        if (!read) continue;
        QStringList differ;
        if (keptRows != rows)
            differ << "记下 " + QString::number(keptRows) + " 行，实有 " + QString::number(rows) + " 行";
        for (size_t c = 0; c < kept.size(); ++c)
            if (static_cast<long double>(kept[c].second) != summed[c])
                differ << "“" + QString::fromUtf8(kept[c].first) + "”记下 " + figure(kept[c].second) + "，各行合计 " +
                              figure(summed[c]);
        if (!countable) differ << QStringLiteral("有的值大到不能按四位小数合计，却仍记为精确");
        if (!differ.isEmpty())
            faults << "销售明细（表 " + QString::fromUtf8(t.name) + "）记下的行数和合计与各行不符（" +
                          differ.join(QStringLiteral("；")) + "）";
    }
    return faults.join(QStringLiteral("；"));
}
