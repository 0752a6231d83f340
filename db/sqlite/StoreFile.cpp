/*
 * Makes a new store file and rebuilds the kept sums of an existing one. Each opens the file
 * straight through SQLite, runs one batch of SQL inside a transaction and closes it again.
 * Failures become EJxcError with the file's name and storeFaultReason's plain reason.
 * createEmptyStore makes the file itself before SQLite opens it and deletes it again when the
 * schema cannot be written. remakeKeptSums never creates a file and rolls back a transaction it
 * left open.
 */
#include "db/sqlite/StoreFile.h"

#include "core/Errors.h"
#include "core/FileErrors.h"
#include "db/schema/KeptSums.h"
#include "db/schema/Schema.h"
#include "db/sqlite/StoreErrors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

void createEmptyStore(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const QString file = "“" + path + "”";

    // Made here rather than by SQLite so that it is new (O_EXCL) and private
    // from the first byte; SQLite's journal takes the same mode.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == EEXIST) throw EJxcError(file + "已存在，不会覆盖它");
        throw EJxcError("无法创建" + file + "：" + fileErrorText(err));
    }
    ::fchmod(fd, 0600);  // the umask may only have taken bits away; make it exact
    ::close(fd);

    // fail closes the handle (sqlite3_close_v2 ignores a null one) and unlinks the file made
    // above, so a half-made store is not left behind; it throws, so nothing after a call to it
    // runs.
    sqlite3* db = nullptr;
    auto fail = [&](const QString& why) {
        sqlite3_close_v2(db);
        ::unlink(native.constData());
        throw EJxcError("无法创建" + file + "：" + why);
    };
    // Without SQLITE_OPEN_CREATE this opens only the file made above; when SQLite could not even
    // allocate a handle, db stays null and the fault is reported as out of memory.
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(storeFaultReason(db ? sqlite3_errcode(db) : SQLITE_NOMEM,
                              QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory")));

    const QByteArray sql = "PRAGMA journal_mode=DELETE;\nPRAGMA synchronous=FULL;\nBEGIN;\n" +
                           schema::createStatements().toUtf8() + "COMMIT;\n";
    char* err = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // sqlite3_exec's own message is preferred over the connection's, and it is freed before
        // fail throws.
        const QString why = storeFaultReason(sqlite3_errcode(db), QString::fromUtf8(err ? err : sqlite3_errmsg(db)));
        sqlite3_free(err);
        fail(why);
    }
    sqlite3_close_v2(db);
}

void remakeKeptSums(const QString& path) {
    // BEGIN IMMEDIATE takes the write lock when the transaction starts, so the busy timeout is
    // spent there rather than partway through the statements.
    QByteArray sql = "BEGIN IMMEDIATE;\n";
    // Only tables for which keepsSums holds add statements; with none, the batch is just BEGIN and
    // COMMIT.
    for (const schema::Table& t : schema::kTables)
        if (schema::keepsSums(t)) sql += schema::keptSumsStatements(t).toUtf8();
    sql += "COMMIT;\n";
    sqlite3* db = nullptr;
    const auto fail = [&] {
        const QString why = storeFaultReason(db ? sqlite3_errcode(db) : SQLITE_NOMEM,
                                             QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close_v2(db);
        throw EJxcError("无法重新计算“" + path + "”记下的合计：" + why);
    };
    // Never creates the file; waits a while for the program's own writes.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail();
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // No autocommit means BEGIN succeeded and a later statement failed, so a transaction is
        // open: the error is read before ROLLBACK, whose own result would replace it.
        if (!sqlite3_get_autocommit(db)) {
            const QString why = storeFaultReason(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            throw EJxcError("无法重新计算“" + path + "”记下的合计：" + why);
        }
        // Here the failure left no transaction open, so the connection's error still describes it.
        fail();
    }
    sqlite3_close_v2(db);
}
