/*
 * Moves store contents table by table over SQLite handles, and copies whole files. FileTableSource
 * holds a read transaction for its whole life, so rows() and every readTable call see the same
 * data, and it passes each row to a RowSink as cells. FileTableTarget opens one write transaction,
 * creates the schema in a zero-byte file and empties kcbj. Every InsertSink from writeTable
 * inserts into that transaction, and commit() adds any kept sums and commits. Reading and
 * inserting both use keyedColumnList, so cells line up column for column.
 */
#include "db/sqlite/FileTables.h"

#include "db/schema/KeptSums.h"

#include "core/Errors.h"
#include "core/FileErrors.h"
#include "db/sqlite/Sqlite.h"
#include "db/sqlite/StoreErrors.h"

#include <QFile>

#include <sqlite3.h>

namespace sqlitestore {

// A handle closed on every way out, with what went wrong in plain words.
class Handle {
public:
    // Null until opened; sqlite3_close_v2 on null does nothing, and a handle left by a failed open
    // is still closed here.
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
    QString error() const {
        // A null handle means SQLite could not even allocate one, so it is reported as out of
        // memory.
        return storeFaultReason(db ? sqlite3_errcode(db) : SQLITE_NOMEM,
                                QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
    }
};

namespace {

// Finalizes the statement on every way out, including thrown errors; finalizing null does nothing.
struct Finalized {
    sqlite3_stmt* st = nullptr;
    ~Finalized() { sqlite3_finalize(st); }
};

bool bindCell(sqlite3_stmt* st, int index, const CellRef& c) {
    switch (c.type) {
        case CellType::Null:
            return sqlite3_bind_null(st, index) == SQLITE_OK;
        case CellType::Int:
            return sqlite3_bind_int64(st, index, c.integer) == SQLITE_OK;
        case CellType::Real:
            return sqlite3_bind_double(st, index, c.real) == SQLITE_OK;
        default:
            // Text is bound SQLITE_STATIC, so the bytes must live until the step in row(). A null
            // text pointer binds empty text, not NULL.
            return sqlite3_bind_text(st, index, c.text ? c.text : "", int(c.length), SQLITE_STATIC) == SQLITE_OK;
    }
}

// Inserts rows with their keys; the texts are bound without a copy, since
// each row is stepped before the call that gave it returns.
class InsertSink : public RowSink {
public:
    InsertSink(Handle& db, const schema::Table& t, const QString& failure) : db_(db), failure_(failure) {
        // One placeholder for the key plus one per column. For a table of 3 columns this gives
        // "VALUES (?, ?, ?, ?)" and columns_ = 4.
        QByteArray sql = "INSERT INTO " + QByteArray(t.name) + " (" + schema::keyedColumnList(t) + ") VALUES (?";
        for (size_t i = 0; i < t.columns.size(); ++i) sql += ", ?";
        sql += ")";
        columns_ = int(t.columns.size()) + 1;
        // Throwing here still finalizes insert_, which is already constructed as a member.
        if (sqlite3_prepare_v2(db_.db, sql.constData(), int(sql.size()), &insert_.st, nullptr) != SQLITE_OK) fail();
    }
    void row(std::span<const CellRef> cells) override {
        // A source row must carry the key and every column, in keyedColumnList order.
        if (int(cells.size()) != columns_) throw EJxcError(failure_ + "：列数不对");
        for (int i = 0; i < columns_; ++i)
            if (!bindCell(insert_.st, i + 1, cells[size_t(i)])) fail();
        const int rc = sqlite3_step(insert_.st);
        // Resets after every step, even a failed one, so the statement can be bound and stepped
        // for the next row.
        sqlite3_reset(insert_.st);
        if (rc != SQLITE_DONE) fail();
    }
    // Nothing to flush; the rows stay in the target's transaction until commit().
    void finish() override {}

private:
    [[noreturn]] void fail() const { throw EJxcError(failure_ + "：" + db_.error()); }
    Handle& db_;
    QString failure_;
    Finalized insert_;
    int columns_ = 0;
};

}  // namespace

FileTableSource::FileTableSource(const QString& path) : db_(std::make_unique<Handle>()) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw EDatabaseError("无法打开数据库文件“" + path + "”：" + db_->error());
    // Waits up to 10 seconds for a writer's lock instead of failing at once.
    sqlite3_busy_timeout(db_->db, 10000);
    // One read of the file: its three tables as of one moment.
    if (sqlite3_exec(db_->db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError("无法读取数据库文件“" + path + "”：" + db_->error());
}

FileTableSource::~FileTableSource() = default;

// A table whose count cannot be prepared or stepped, such as a later table the file lacks, adds
// nothing to the total.
qint64 FileTableSource::rows() const {
    qint64 n = 0;
    for (const schema::Table& t : schema::kTables) {
        Finalized count;
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + t.name;
        if (sqlite3_prepare_v2(db_->db, sql.constData(), int(sql.size()), &count.st, nullptr) == SQLITE_OK &&
            sqlite3_step(count.st) == SQLITE_ROW)
            n += sqlite3_column_int64(count.st, 0);
    }
    return n;
}

void FileTableSource::readTable(const schema::Table& t, RowSink& into) {
    // A file made before a table was added has none of its rows.
    if (t.addedLater) {
        Finalized exists;
        const QByteArray sql = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='" + QByteArray(t.name) +
                               "' COLLATE NOCASE";
        if (sqlite3_prepare_v2(db_->db, sql.constData(), int(sql.size()), &exists.st, nullptr) == SQLITE_OK &&
            sqlite3_step(exists.st) == SQLITE_ROW && sqlite3_column_int(exists.st, 0) == 0)
            return;
    }
    Finalized select;
    // Rows come in rowid order, with the same keyed column list that InsertSink inserts.
    const QByteArray sql = "SELECT " + schema::keyedColumnList(t) + " FROM " + t.name + " ORDER BY rowid";
    if (sqlite3_prepare_v2(db_->db, sql.constData(), int(sql.size()), &select.st, nullptr) != SQLITE_OK)
        throw EDatabaseError("无法读取数据库文件：" + db_->error());
    const int columns = sqlite3_column_count(select.st);
    // The cells are reused for each row and refer to the statement's current row, so `into.row`
    // must use them before returning.
    std::vector<CellRef> cells(static_cast<size_t>(columns));
    int rc;
    while ((rc = sqlite3_step(select.st)) == SQLITE_ROW) {
        for (int col = 0; col < columns; ++col) cells[size_t(col)] = cellOf(select.st, col);
        into.row(cells);
    }
    if (rc != SQLITE_DONE) throw EDatabaseError("无法读取数据库文件：" + db_->error());
}

FileTableTarget::FileTableTarget(const QString& path, QString failure, bool durable)
    : db_(std::make_unique<Handle>()), failure_(std::move(failure)), durable_(durable) {
    const auto failed = [&] { return EJxcError(failure_ + "：" + db_->error()); };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw failed();
    // A negative cache_size counts KiB, so -262144 allows a 256 MiB page cache. The non-durable
    // setup has no journal, so a failed fill cannot be rolled back from one.
    const char* setup = durable ? "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN"
                                : "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; "
                                  "PRAGMA temp_store=MEMORY; BEGIN";
    if (sqlite3_exec(db_->db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) throw failed();
    // A file of no bytes becomes an empty store first, in the same transaction.
    bool empty = false;
    // A zero-byte file has no schema entries; if the count cannot be read, the file is taken as
    // not empty.
    if (sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_->db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK) {
        empty = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
        sqlite3_finalize(st);
    }
    // Its sums are kept from the rows written, in one pass at the end,
    // not by a trigger per row.
    if (empty && sqlite3_exec(db_->db, schema::createStatements(false).toUtf8().constData(), nullptr, nullptr,
                              nullptr) != SQLITE_OK)
        throw failed();
    // Only a store built here gets its kept sums at commit(), computed from the rows written.
    keepSums_ = empty;
    // The threshold row comes with the rows written.
    if (sqlite3_exec(db_->db, "DELETE FROM kcbj", nullptr, nullptr, nullptr) != SQLITE_OK) throw failed();
}

FileTableTarget::~FileTableTarget() = default;

std::unique_ptr<RowSink> FileTableTarget::writeTable(const schema::Table& t) {
    // The sink refers to this target's handle and must not outlive it.
    return std::make_unique<InsertSink>(*db_, t, failure_);
}

void FileTableTarget::commit() {
    QByteArray sql;
    for (const schema::Table& t : schema::kTables)
        if (keepSums_ && schema::keepsSums(t)) sql += schema::keptSumsStatements(t).toUtf8();
    // Any kept-sums statements run in the same exec before COMMIT; with none, only COMMIT runs.
    if (sqlite3_exec(db_->db, sql + "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EJxcError(failure_ + "：" + db_->error());
    // Back to what the program works with.
    if (!durable_)
        sqlite3_exec(db_->db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

QString copyStoreFile(const QString& store, const QString& target, const std::function<void(double)>& progress) {
    // Both handles close on every return, including the early error returns.
    Handle source, copy;
    if (sqlite3_open_v2(QFile::encodeName(store).constData(), &source.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return "无法打开数据库“" + store + "”：" + source.error();
    sqlite3_busy_timeout(source.db, 10000);
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &copy.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return "无法写入备份文件：" + copy.error();
    // Gives the copy the same journal and sync settings as the program's store; errors are not
    // checked.
    sqlite3_exec(copy.db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
    if (!backup) return "无法开始备份：" + copy.error();
    int rc = SQLITE_OK;
    // Told how far it is, the copy goes in steps, all inside one read of the
    // store: still one moment of it.
    const bool inSteps = progress && sqlite3_exec(source.db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr,
                                                  nullptr, nullptr) == SQLITE_OK;
    // -1 copies every page in one step. With 2048 pages per step, a 10000-page store takes 5
    // steps.
    const int pagesPerStep = inSteps ? 2048 : -1;
    // A writer that holds the store longer than the busy wait gets a few more chances.
    for (int attempt = 0; attempt < 10;) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_OK) {
            // With 10000 pages and 7952 remaining, progress is told 2048 / 10000 = 0.2048.
            if (const int pages = sqlite3_backup_pagecount(backup); pages > 0)
                progress(double(pages - sqlite3_backup_remaining(backup)) / pages);
            continue;
        }
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        ++attempt;
    }
    // rc keeps the last step's result; finishing the backup here releases it whatever that result
    // was.
    sqlite3_backup_finish(backup);
    if (inSteps) sqlite3_exec(source.db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_DONE && progress) progress(1);
    if (rc == SQLITE_DONE) return {};
    if (rc == SQLITE_FULL) return QStringLiteral("无法写入备份文件：磁盘空间不足");
    // The low byte gives the primary code for extended I/O errors; the operating system's error
    // number, when set, names the cause.
    if (const int error = sqlite3_system_errno(copy.db); (rc & 0xff) == SQLITE_IOERR && error != 0)
        return "无法写入备份文件：" + fileErrorText(error);
    return "备份时出错：" + storeFaultReason(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

}  // namespace sqlitestore
