#include "db/sqlite/Sqlite.h"
#include "core/VectorState.h"

#include "core/Errors.h"
#include "db/store/LockWait.h"
#include "db/sqlite/StoreErrors.h"
#include "db/sqlite/ComparedNumber.h"
#include "db/schema/KeptSums.h"

#include <QFileInfo>
#include <cmath>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>

// ---- Statement -------------------------------------------------------------

Statement::Statement(sqlite3* db, const QByteArray& sql) : db_(db) {
    const lockwait::WaitEnd waited;  // reading the schema may wait for a lock
    if (const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt_, nullptr); rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throwStoreError(rc, msg);
    }
    if (!stmt_) throw EDatabaseError(QStringLiteral("SQL 语句为空"));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::step() {
    const lockwait::WaitEnd waited;
    vectorstate::clear();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwStoreError(rc, QString::fromUtf8(sqlite3_errmsg(db_)));
}

void Statement::bindNull(int i) { sqlite3_bind_null(stmt_, i); }
void Statement::bindDouble(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
void Statement::bindInt(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
void Statement::bindText(int i, const QByteArray& utf8) {
    sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// ---- day(), month(), year() over the store's date-time text ----------------

static int datePart(const unsigned char* t, int len, int part) {
    // 'YYYY-MM-DD ...'
    if (len < 10) return -1;
    auto num = [&](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    switch (part) {
        case 0:
            return num(0, 4);
        case 1:
            return num(5, 2);
        default:
            return num(8, 2);
    }
}

static void datePartFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int part = int(reinterpret_cast<intptr_t>(sqlite3_user_data(ctx)));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char* t = sqlite3_value_text(argv[0]);
    const int v = datePart(t, sqlite3_value_bytes(argv[0]), part);
    if (v < 0) sqlite3_result_null(ctx);
    else sqlite3_result_int(ctx, v);
}

// ---- SqliteStore -----------------------------------------------------------

// Whether a one-value question about the file answers 1; no answer is no.
static bool answersYes(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    const bool yes = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
                     sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
    sqlite3_finalize(st);
    return yes;
}

// Changes the file's schema in one transaction, or leaves it as it was.
static void changeSchema(sqlite3* db, const QByteArray& statements) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE;" + statements + "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK &&
        !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// The sales lines are found by their date (the date searches) and summed by
// it (the charts): an index on the date that carries the amount serves both
// without reading the lines themselves. Stores made before it get it once,
// in place of the plain date index they had; a file that cannot take it
// (read-only, locked) simply goes on with what it has.
static void addDateIndex(sqlite3* db) {
    if (answersYes(db,
                   "SELECT (SELECT count(*) FROM sqlite_master WHERE type='table' AND name='xsmx') = 1 AND "
                   "NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type='index' AND name='xsmx_date_amount')"))
        changeSchema(db,
                     "CREATE INDEX xsmx_date_amount ON xsmx(\"销售日期\", \"销售金额\");"
                     "DROP INDEX IF EXISTS xsmx_date;");
}

// Tables later versions added (the receipts) are made once in a store made
// before them; a file that cannot take them (read-only) reads them as empty
// through a view of no rows for this connection, which refuses writes.
static void addLaterTables(sqlite3* db) {
    // Only a store of this program: any other database stays as it is.
    if (!answersYes(db, "SELECT count(*) = 3 FROM sqlite_master WHERE type='table' AND name IN ('jxc','xsmx','kcbj')"))
        return;
    for (const schema::Table& t : schema::kTables) {
        if (!t.addedLater) continue;
        const QByteArray exists = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='" +
                                  QByteArray(t.name) + "' COLLATE NOCASE";
        if (answersYes(db, exists)) continue;
        changeSchema(db, schema::createTableStatements(t).toUtf8());
        if (answersYes(db, exists)) continue;
        QByteArray view = "CREATE TEMP VIEW " + QByteArray(t.name) + " AS SELECT 0 AS rowid";
        for (const schema::Column& c : t.columns) view += ", NULL AS \"" + QByteArray(c.name) + "\"";
        sqlite3_exec(db, view + " WHERE 0", nullptr, nullptr, nullptr);
    }
}

// The sales lines' count and sums are kept by triggers (KeptSums.h).
// Stores made before them get them once, filled from their lines, in one
// transaction, and so does a store whose sums are no longer exact, lost a
// trigger or keeps a count that is not its lines' (another program wrote
// past the triggers); a file that cannot take them goes on without, and its
// windows sum the lines as they read them. The count costs a pass over the
// smallest index of the lines: 12 ms a million lines in the page cache.
static bool keptSumsStand(sqlite3* db, const schema::Table& t) {
    const QStringList triggers = schema::keptSumsTriggers(t);
    return answersYes(db, "SELECT count(*) = " + QByteArray::number(triggers.size()) +
                              " FROM sqlite_master WHERE type='trigger' AND name IN ('" +
                              triggers.join("','").toUtf8() + "')") &&
           answersYes(db, "SELECT " + QByteArray(schema::kKeptExact) + " FROM " + schema::keptSumsTable(t).toUtf8()) &&
           answersYes(db, schema::keptCountHolds(t).toUtf8());
}

// What PRAGMA data_version says now: it moves only with other connections' commits.
static qint64 dataVersionOf(sqlite3* db) {
    qint64 version = -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return version;
}

// Whether every table's kept sums stand now, made anew where they did not.
static bool addKeptSums(sqlite3* db) {
    bool stand = true;
    for (const schema::Table& t : schema::kTables) {
        if (!schema::keepsSums(t) || keptSumsStand(db, t)) continue;
        changeSchema(db, schema::keptSumsStatements(t).toUtf8());
        stand = stand && keptSumsStand(db, t);
    }
    return stand;
}

CellRef cellOf(sqlite3_stmt* st, int col) {
    CellRef r;
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            r.type = CellType::Int;
            r.integer = sqlite3_column_int64(st, col);
            break;
        case SQLITE_FLOAT:
            r.type = CellType::Real;
            r.real = sqlite3_column_double(st, col);
            break;
        default:
            r.type = CellType::ShortText;
            r.text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            r.length = uint32_t(sqlite3_column_bytes(st, col));
            if (!r.text) r.text = "";
    }
    return r;
}

namespace {
struct PoolKey {
    QString path;
    bool operator<(const PoolKey& o) const { return path < o.path; }
};
std::map<PoolKey, std::weak_ptr<SqliteStore>>& pool() {
    static std::map<PoolKey, std::weak_ptr<SqliteStore>> p;
    return p;
}
}  // namespace

// SQLite calls this only for transactions that wrote.
int SqliteStore::committed(void*) {
    countCommittedWrite();
    return 0;
}

std::shared_ptr<SqliteStore> SqliteStore::open(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw EDatabaseError("找不到数据库文件“" + path + "”");
    if (!info.isReadable()) throw EDatabaseError("无法读取数据库文件“" + path + "”：没有读取权限");
    if (info.size() == 0) throw EDatabaseError("“" + path + "”不是有效的数据库文件：文件是空的");

    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) throw EDatabaseError("找不到数据库文件“" + path + "”");

    // The same file (by inode, so a replaced file gets a fresh handle) is
    // opened once and shared, so that one transaction can span the windows.
    const PoolKey key{info.canonicalFilePath()};
    if (auto it = pool().find(key); it != pool().end()) {
        if (auto h = it->second.lock(); h && h->dev_ == quint64(st.st_dev) && h->ino_ == quint64(st.st_ino)) return h;
    }

    sqlite3* db = nullptr;
    const int flags = readOnlyForTest() ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(native.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throwStoreError(rc, msg, "无法打开数据库文件“" + path + "”");
    }
    std::shared_ptr<SqliteStore> h(new SqliteStore(db, path, quint64(st.st_dev), quint64(st.st_ino)));
    sqlite3_busy_handler(
        db, [](void*, int count) { return lockwait::keepWaiting(count) ? 1 : 0; }, nullptr);
    const lockwait::WaitEnd waited;
    // Reading the schema tells a database from any other file.
    if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
        h->fail("无法打开数据库文件“" + path + "”");
    }
    // A committed row survives a power cut; a file copied between writes is whole.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_commit_hook(db, &SqliteStore::committed, nullptr);
    addDateIndex(db);
    addLaterTables(db);
    // Sums a lost trigger left behind are no sums, even where they cannot be made anew.
    h->keptSumsStand_ = addKeptSums(db);
    h->countCheckedAt_ = dataVersionOf(db);
    const int fnFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "year", 1, fnFlags, reinterpret_cast<void*>(intptr_t(0)), datePartFunction, nullptr,
                            nullptr);
    sqlite3_create_function(db, "month", 1, fnFlags, reinterpret_cast<void*>(intptr_t(1)), datePartFunction, nullptr,
                            nullptr);
    sqlite3_create_function(db, "day", 1, fnFlags, reinterpret_cast<void*>(intptr_t(2)), datePartFunction, nullptr,
                            nullptr);
    sqlitestore::registerComparedNumber(db);
    pool()[key] = h;
    return h;
}

SqliteStore::SqliteStore(sqlite3* db, QString path, quint64 dev, quint64 ino)
    : Store(std::move(path)), db_(db), dev_(dev), ino_(ino) {
    sqlite3_update_hook(db_, &SqliteStore::rowWritten, this);
}

SqliteStore::~SqliteStore() {
    if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

void SqliteStore::fail(const QString& context) const {
    throwStoreError(sqlite3_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)), context);
}

void SqliteStore::syncVersions() {
    // data_version moves with the commits of other connections; a row this
    // handle wrote that the row log did not see shows as a count that differs.
    const qint64 version = dataVersionOf(db_);
    const qint64 total = sqlite3_total_changes64(db_);
    if (version != dataVersion_ || version < 0 || total - totalChanges_ != rowsLogged_) versions_.unknownChange();
    dataVersion_ = version;
    totalChanges_ = total;
    rowsLogged_ = 0;
}

void SqliteStore::rowWritten(void* self, int op, const char*, const char* table, long long key) {
    auto* h = static_cast<SqliteStore*>(self);
    h->versions_.rowWritten(QString::fromUtf8(table), key, op == SQLITE_INSERT);
    ++h->rowsLogged_;
}

void SqliteStore::exec(const char* sql) {
    const lockwait::WaitEnd waited;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

bool& SqliteStore::readOnlyForTest() {
    static bool readOnly = false;
    return readOnly;
}

// This program's writes keep the count by the triggers; another program's
// may not (see keptCountHolds), so after another connection committed the
// count is compared once, and on a difference the row is filled again from
// the lines. Inside a transaction it is not: a rollback would take the fill
// back with it, and until then the sums are none.
bool SqliteStore::keptCountHolds(const schema::Table& t) {
    const qint64 version = dataVersionOf(db_);
    if (version >= 0 && version == countCheckedAt_) return countHeld_;
    bool holds = answersYes(db_, schema::keptCountHolds(t).toUtf8());
    if (!holds && inTransaction()) return false;
    if (!holds &&
        sqlite3_exec(db_, schema::keptSumsRefill(t).toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        holds = answersYes(db_, schema::keptCountHolds(t).toUtf8());
    countCheckedAt_ = version;
    countHeld_ = holds;
    return holds;
}

Store::KeysRead SqliteStore::readOfKeys(const QString& table, const std::vector<qint64>& keys) const {
    QString quoted = table;
    quoted.replace('"', QStringLiteral("\"\""));
    // The keys as a JSON array: each one looked up by its key.
    QByteArray list = "[";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) list += ',';
        list += QByteArray::number(keys[i]);
    }
    list += ']';
    return {"SELECT rowid, * FROM \"" + quoted + "\" WHERE rowid IN (SELECT value FROM json_each(?1)) ORDER BY rowid",
            list};
}

std::optional<Store::KeptSums> SqliteStore::keptSums(const QString& table) {
    const QString sums = schema::keptSumsTable(table);
    if (sums.isEmpty() || !keptSumsStand_) return std::nullopt;
    sqlite3_stmt* st = nullptr;
    const lockwait::WaitEnd waited;
    if (!keptCountHolds(*schema::findTable(table))) return std::nullopt;
    // A store made before them, that could not take them, has none.
    if (sqlite3_prepare_v2(db_, ("SELECT * FROM " + sums).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    std::optional<KeptSums> kept;
    if (sqlite3_step(st) == SQLITE_ROW) {
        kept.emplace();
        bool exact = false;
        // A sum that no longer counts exactly is no sum to show.
        constexpr double kExact = 9007199254740992.0;  // 2^53
        for (int c = 0; kept && c < sqlite3_column_count(st); ++c) {
            const QByteArray name = sqlite3_column_name(st, c);
            const int type = sqlite3_column_type(st, c);
            const double v = sqlite3_column_double(st, c);
            if (name == schema::kKeptRows && type == SQLITE_INTEGER) kept->rows = sqlite3_column_int64(st, c);
            else if (name == schema::kKeptExact) exact = type == SQLITE_INTEGER && sqlite3_column_int64(st, c) == 1;
            else if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && std::isfinite(v) && std::fabs(v) < kExact)
                kept->sums[QString::fromUtf8(name)] = v;
            else kept.reset();
        }
        // One row, as the store makes it; any other is not its own.
        if (!exact || (kept && sqlite3_step(st) != SQLITE_DONE)) kept.reset();
    }
    sqlite3_finalize(st);
    return kept;
}

void SqliteStore::beginTransaction() { exec("BEGIN IMMEDIATE"); }
void SqliteStore::commitTransaction() { exec("COMMIT"); }
void SqliteStore::rollbackTransaction() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

// ---- SqliteCursor ----------------------------------------------------------

namespace {
class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3* db, const QByteArray& sql) : db_(db), st_(db, sql) {}

    int parameterCount() const override { return sqlite3_bind_parameter_count(st_.get()); }
    QString parameterName(int i) const override {
        const char* name = sqlite3_bind_parameter_name(st_.get(), i);
        return QString::fromUtf8(name ? name : "");
    }
    void bind(int i, const CellRef& v) override {
        switch (v.type) {
            case CellType::Null:
                st_.bindNull(i);
                break;
            case CellType::Real:
                st_.bindDouble(i, v.real);
                break;
            case CellType::Int:
                st_.bindInt(i, v.integer);
                break;
            default:
                st_.bindText(i, QByteArray(v.text, qsizetype(v.length)));
        }
    }
    bool step() override {
        const bool row = st_.step();
        if (!row) {
            changed_ = sqlite3_changes(db_);
            inserted_ = sqlite3_last_insert_rowid(db_);
        }
        return row;
    }
    void reset() override { sqlite3_reset(st_.get()); }
    int columnCount() const override { return sqlite3_column_count(st_.get()); }
    QString columnName(int col) const override { return QString::fromUtf8(sqlite3_column_name(st_.get(), col)); }
    std::optional<FieldKind> declaredKind(int col) const override {
        const char* decl = sqlite3_column_decltype(st_.get(), col);
        if (!decl) return std::nullopt;
        const QByteArray d = QByteArray(decl).toUpper();
        if (d.contains("DATE") || d.contains("TIME")) return FieldKind::DateTime;
        if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUM") || d.contains("INT"))
            return FieldKind::Number;
        return FieldKind::Text;
    }
    CellRef cell(int col) const override { return cellOf(st_.get(), col); }
    void appendRowTo(RowStore& rows, bool keyed) const override {
        // The whole-table reads go through here: no allocation per row.
        constexpr int kInline = 32;
        CellRef inlineCells[kInline];
        std::vector<CellRef> many;
        CellRef* cells = inlineCells;
        if (rows.columns() > kInline) {
            many.resize(size_t(rows.columns()));
            cells = many.data();
        }
        const int first = keyed ? 1 : 0;
        for (int c = 0; c < rows.columns(); ++c) cells[c] = cell(c + first);
        rows.appendCells(keyed ? sqlite3_column_int64(st_.get(), 0) : 0, cells);
    }
    qint64 rowsChanged() const override { return changed_; }
    qint64 insertedKey() const override { return inserted_; }

private:
    sqlite3* db_;
    Statement st_;
    qint64 changed_ = 0, inserted_ = 0;
};
}  // namespace

std::unique_ptr<Cursor> SqliteStore::prepare(const QString& statement) {
    // A write transaction (BEGIN IMMEDIATE) keeps every other writer out
    // already: a row read inside it stays as read without a lock of its own.
    static const QString rowLock = QStringLiteral(" FOR UPDATE");
    if (statement.endsWith(rowLock, Qt::CaseInsensitive))
        return std::make_unique<SqliteCursor>(db_, statement.chopped(rowLock.size()).toUtf8());
    return std::make_unique<SqliteCursor>(db_, statement.toUtf8());
}
