#include "db/pg/PgCopy.h"

#include "db/Errors.h"
#include "db/FileErrors.h"
#include "db/Schema.h"
#include "db/StoreCheck.h"
#include "db/StoreErrors.h"
#include "db/StoreFile.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgTransaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace pg {

namespace {

// "rowid", then the table's columns, quoted, in store order.
QByteArray columnList(const schema::Table& t) {
    QByteArray list = "rowid";
    for (const schema::Column& c : t.columns) list += ", \"" + QByteArray(c.name) + "\"";
    return list;
}

// A store file's handle and statement, closed on every way out.
// Why SQLite failed, in plain words with its own after them.
QString reason(sqlite3* db) {
    return storeFaultReason(db ? sqlite3_errcode(db) : SQLITE_NOMEM,
                            QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

struct Sqlite {
    sqlite3* db = nullptr;
    ~Sqlite() { sqlite3_close_v2(db); }
    QString error() const { return reason(db); }
};

struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// ---- file to server ---------------------------------------------------------

// COPY … FROM STDIN in text format; abandoned unless finished, so that the
// connection can roll the transaction back.
class CopyIn {
public:
    CopyIn(Connection& c, const schema::Table& t) : c_(c), table_(t.name) {
        c_.exec("COPY " + table_ + " (" + columnList(t) + ") FROM STDIN");
    }
    ~CopyIn() {
        if (open_) {
            PQputCopyEnd(c_.get(), "abandoned");
            while (PGresult* r = PQgetResult(c_.get())) PQclear(r);
        }
    }

    // One row's fields, each already in COPY's text form.
    void row(const QByteArray& line) {
        buffer_ += line;
        if (buffer_.size() >= (1 << 20)) flush();
    }

    void finish() {
        flush();
        open_ = false;
        if (PQputCopyEnd(c_.get(), nullptr) != 1) c_.fail(nullptr, context());
        Result r(PQgetResult(c_.get()));
        while (PGresult* more = PQgetResult(c_.get())) PQclear(more);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) c_.fail(r.get(), context());
    }

private:
    QString context() const { return "无法把表 " + QString::fromUtf8(table_) + " 的数据写入服务器"; }
    void flush() {
        if (buffer_.isEmpty()) return;
        if (PQputCopyData(c_.get(), buffer_.constData(), int(buffer_.size())) != 1) c_.fail(nullptr, context());
        buffer_.clear();
    }

    Connection& c_;
    QByteArray table_;
    QByteArray buffer_;
    bool open_ = true;
};

// A cell of a store file in COPY's text form.
void appendCell(QByteArray& line, sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL: line += "\\N"; return;
    case SQLITE_INTEGER: line += QByteArray::number(sqlite3_column_int64(st, col)); return;
    case SQLITE_FLOAT: {
        // The shortest text that reads back as the same double.
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, sqlite3_column_double(st, col)).ptr;
        line.append(text, end - text);
        return;
    }
    default: break;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    const int n = sqlite3_column_bytes(st, col);
    for (int i = 0; i < n; ++i) {
        switch (text[i]) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += text[i];
        }
    }
}

void copyTable(sqlite3* file, const schema::Table& t, Connection& c) {
    Statement select;
    const QByteArray sql = "SELECT " + columnList(t) + " FROM " + t.name + " ORDER BY rowid";
    if (sqlite3_prepare_v2(file, sql.constData(), int(sql.size()), &select.st, nullptr) != SQLITE_OK)
        throw EDatabaseError("无法读取数据库文件：" + reason(file));
    CopyIn copy(c, t);
    const int columns = sqlite3_column_count(select.st);
    QByteArray line;
    int rc;
    while ((rc = sqlite3_step(select.st)) == SQLITE_ROW) {
        line.clear();
        for (int col = 0; col < columns; ++col) {
            if (col > 0) line += '\t';
            appendCell(line, select.st, col);
        }
        line += '\n';
        copy.row(line);
    }
    if (rc != SQLITE_DONE) throw EDatabaseError("无法读取数据库文件：" + reason(file));
    copy.finish();
}

}  // namespace

void loadIntoServer(const QString& sqliteFile, Connection& c) {
    if (const StoreCheckResult check = checkStore(sqliteFile); !check.ok) throw EDatabaseError(check.message);
    Sqlite file;
    if (sqlite3_open_v2(QFile::encodeName(sqliteFile).constData(), &file.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw EDatabaseError("无法打开数据库文件“" + sqliteFile + "”：" + file.error());
    sqlite3_busy_timeout(file.db, 10000);
    // One read of the file: its three tables as of one moment.
    if (sqlite3_exec(file.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError("无法读取数据库文件“" + sqliteFile + "”：" + file.error());

    Transaction t(c);
    if (!createServerStore(c))
        throw EDatabaseError("数据库“" + c.shownUri() + "”里已有本程序的表和数据，不会改动它。请用一个空的数据库");
    c.execScript("DELETE FROM kcbj");
    // The loaded rows are the store's first state, not changes a till has to catch up with.
    for (const schema::Table& table : schema::kTables)
        c.execScript(QByteArray("ALTER TABLE ") + table.name + " DISABLE TRIGGER jxc_change_row");
    for (const schema::Table& table : schema::kTables) copyTable(file.db, table, c);
    for (const schema::Table& table : schema::kTables)
        c.execScript(QByteArray("ALTER TABLE ") + table.name + " ENABLE TRIGGER jxc_change_row");
    // New rows get keys after the loaded ones.
    for (const schema::Table& table : schema::kTables)
        c.exec(QByteArray("SELECT setval(pg_get_serial_sequence($1, 'rowid'), coalesce(max(rowid), 0) + 1, false) FROM ") +
                   table.name,
               {QByteArray(table.name)});
    t.commit();
}

namespace {

// ---- server to file ---------------------------------------------------------

// A new store file under a temporary name beside `target`, removed with its
// journal unless it was put in place. Named and locked as the program's
// other replacements are, so that a leftover of a killed run is known as one.
class TemporaryStore {
public:
    explicit TemporaryStore(const QString& target) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; path_.isEmpty(); ++attempt) {
            QString name = target + '.';
            for (int i = 0; i < 6; ++i) name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
            name += QStringLiteral(".tmp");
            if (QFileInfo::exists(name) && attempt < 100) continue;
            createEmptyStore(name);
            path_ = name;
        }
        lock_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CLOEXEC);
        if (lock_ < 0) {
            const int error = errno;
            ::unlink(QFile::encodeName(path_).constData());
            throw EInOutError("无法写入备份文件“" + path_ + "”：" + fileErrorText(error));
        }
        ::flock(lock_, LOCK_EX | LOCK_NB);
    }
    ~TemporaryStore() {
        if (!placed_) {
            ::unlink(QFile::encodeName(path_).constData());
            ::unlink(QFile::encodeName(path_ + QStringLiteral("-journal")).constData());
        }
        if (lock_ >= 0) ::close(lock_);
    }
    TemporaryStore(const TemporaryStore&) = delete;
    TemporaryStore& operator=(const TemporaryStore&) = delete;

    const QString& path() const { return path_; }
    int fd() const { return lock_; }
    void placed() { placed_ = true; }

private:
    QString path_;
    int lock_ = -1;
    bool placed_ = false;
};

// One field of COPY's text output, unescaped.
QByteArray unescaped(const char* from, const char* to) {
    QByteArray out;
    out.reserve(to - from);
    for (const char* p = from; p < to; ++p) {
        if (*p != '\\' || p + 1 == to) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        default: out += *p;  // the server writes no other escapes but \\.
        }
    }
    return out;
}

// Binds one field of a row to parameter `index`, as its column's kind is stored in a file.
bool bindField(sqlite3_stmt* st, int index, FieldKind kind, bool isKey, const char* from, const char* to) {
    if (to - from == 2 && from[0] == '\\' && from[1] == 'N') return sqlite3_bind_null(st, index) == SQLITE_OK;
    if (isKey) {
        qint64 key = 0;
        std::from_chars(from, to, key);
        return sqlite3_bind_int64(st, index, key) == SQLITE_OK;
    }
    if (kind == FieldKind::Number) {
        double number = 0;
        std::from_chars(from, to, number);
        return sqlite3_bind_double(st, index, number) == SQLITE_OK;
    }
    const QByteArray text = unescaped(from, to);
    return sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

void copyTableOut(Connection& c, const schema::Table& t, sqlite3* file) {
    Statement insert;
    QByteArray sql = "INSERT INTO " + QByteArray(t.name) + " (" + columnList(t) + ") VALUES (?";
    for (size_t i = 0; i < t.columns.size(); ++i) sql += ", ?";
    sql += ")";
    if (sqlite3_prepare_v2(file, sql.constData(), int(sql.size()), &insert.st, nullptr) != SQLITE_OK)
        throw EJxcError("无法写入备份文件：" + reason(file));

    const QString context = "无法读取服务器上的表 " + QString::fromUtf8(t.name);
    const QByteArray copy = "COPY (SELECT " + columnList(t) + " FROM " + t.name + " ORDER BY rowid) TO STDOUT";
    // Sent and read without blocking: a server that stalls is waited for as
    // any other, with the windows alive, and up to the limit.
    c.aboutToSend();
    if (!PQsendQuery(c.get(), copy.constData())) c.fail(nullptr, context);
    if (Result started(c.nextResult()); PQresultStatus(started.get()) != PGRES_COPY_OUT) {
        // The connection is free again only once the statement's end is read.
        while (PGresult* more = c.nextResult()) PQclear(more);
        c.fail(started.get(), context);
    }
    bool written = true;
    for (;;) {
        char* row = nullptr;
        const int n = c.copyRow(&row);
        if (n < 0) break;
        const char* end = row + n;
        if (end > row && end[-1] == '\n') --end;
        const char* field = row;
        int index = 0;
        while (written && field <= end && index <= int(t.columns.size())) {
            const char* tab = std::find(field, end, '\t');
            const bool isKey = ++index == 1;
            const FieldKind kind = isKey ? FieldKind::Number : t.columns[size_t(index - 2)].kind;
            written = bindField(insert.st, index, kind, isKey, field, tab);
            field = tab + 1;
        }
        PQfreemem(row);
        // Every column, no more.
        written = written && index == int(t.columns.size()) + 1 && field > end &&
                  sqlite3_step(insert.st) == SQLITE_DONE;
        sqlite3_reset(insert.st);
        sqlite3_clear_bindings(insert.st);
        // The rest of the rows must still be read off the connection.
        if (!written) break;
    }
    // Reads what is left of the copy, so the connection is usable again.
    for (char* row = nullptr; !written && c.copyRow(&row) >= 0; row = nullptr) PQfreemem(row);
    Result r(c.nextResult());
    while (PGresult* more = c.nextResult()) PQclear(more);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) c.fail(r.get(), context);
    if (!written) throw EJxcError("无法写入备份文件：" + reason(file));
}

}  // namespace

void copyServerBooks(Connection& c, const QString& path) {
    Sqlite file;
    const auto failed = [&] { return EJxcError("无法写入备份文件：" + file.error()); };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &file.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw failed();
    if (sqlite3_exec(file.db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        throw failed();
    // A file of no bytes becomes an empty store first, in the same transaction.
    bool empty = false;
    if (sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(file.db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK) {
        empty = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
        sqlite3_finalize(st);
    }
    if (empty && sqlite3_exec(file.db, schema::createStatements().toUtf8().constData(), nullptr, nullptr, nullptr) !=
                     SQLITE_OK)
        throw failed();
    if (sqlite3_exec(file.db, "DELETE FROM kcbj", nullptr, nullptr, nullptr) != SQLITE_OK) throw failed();
    Transaction moment(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    for (const schema::Table& t : schema::kTables) copyTableOut(c, t, file.db);
    moment.commit();
    if (sqlite3_exec(file.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw failed();
}

void backupFromServer(Connection& c, const QString& sqliteFile) {
    const QFileInfo info(sqliteFile);
    const QString target = info.absoluteFilePath();
    if (info.isDir()) throw EInOutError("无法写入备份文件“" + target + "”：" + fileErrorText(EISDIR));

    TemporaryStore temporary(target);
    copyServerBooks(c, temporary.path());
    if (::fsync(temporary.fd()) != 0) throw EInOutError("无法写入备份文件：" + fileErrorText(errno));
    if (const StoreCheckResult check = checkStore(temporary.path()); !check.ok)
        throw EJxcError("备份副本未通过检查：" + check.message);
    if (std::rename(QFile::encodeName(temporary.path()).constData(), QFile::encodeName(target).constData()) != 0)
        throw EInOutError("无法写入备份文件“" + target + "”：" + fileErrorText(errno));
    temporary.placed();
    syncFolder(info.absolutePath());
}

}  // namespace pg
