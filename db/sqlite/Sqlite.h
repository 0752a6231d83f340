#pragma once
// The store in a SQLite file: a thin RAII layer over SQLite's C API, one
// open file (SqliteStore) and prepared statements (Statement).
#include "db/store/Store.h"

#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
namespace schema {
struct Table;
}

// A cell of the statement's current row; its text lives until the next step.
CellRef cellOf(sqlite3_stmt* st, int col);

class Statement {
public:
    Statement(sqlite3* db, const QByteArray& sql);  // throws EDatabaseError
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    bool step();  // true: a row is ready; false: done. Throws on error.
    void bindNull(int i);
    void bindDouble(int i, double v);
    void bindInt(int i, qint64 v);
    void bindText(int i, const QByteArray& utf8);

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A store file. The same file is opened once per process and shared by
// every connection that names it, so one transaction can span the windows.
class SqliteStore : public Store {
public:
    // The handle of the existing file `path` (absolute); never creates a
    // file. Throws EDatabaseError naming the file.
    static std::shared_ptr<SqliteStore> open(const QString& path);
    ~SqliteStore() override;

    sqlite3* db() const { return db_; }
    [[noreturn]] void fail(const QString& context = {}) const;  // throws the last error
    void exec(const char* sql) override;
    std::unique_ptr<Cursor> prepare(const QString& statement) override;
    std::optional<KeptSums> keptSums(const QString& table) override;
    KeysRead readOfKeys(const QString& table, const std::vector<qint64>& keys) const override;

    // Test seam: handles opened while it is true are opened read-only, as
    // SQLite opens a file the user may not write to (root may write to any).
    static bool& readOnlyForTest();

private:
    SqliteStore(sqlite3* db, QString path, quint64 dev, quint64 ino);
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    void syncVersions() override;
    static void rowWritten(void* self, int op, const char* database, const char* table, long long key);
    static int committed(void* self);
    sqlite3* db_;
    quint64 dev_, ino_;
    qint64 dataVersion_ = -1;
    qint64 totalChanges_ = 0;     // as of the last look
    qint64 rowsLogged_ = 0;       // rows written since then, as the row log saw them
    bool keptSumsStand_ = false;  // as found, or made anew, at the opening
    bool keptCountHolds(const schema::Table& t);
    qint64 countCheckedAt_ = -1;  // the data_version at which the kept count was last compared
    bool countHeld_ = true;       // and whether it held then (or was made to)
};
