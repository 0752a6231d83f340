#pragma once
// The books as the engine sees them, whichever store holds them: a SQLite
// file or a PostgreSQL server. Queries reach a store only through this
// interface and its cursors; only the backends (db/sqlite/, db/pg/) and the
// one place that chooses between them (db/stores/) know which one it is.
//
// Statements come in SQLite's form (what the dialect makes of the program's
// own statements, plus the row writer's UPDATE/INSERT/DELETE by "rowid"
// with numbered "?N" and named ":name" parameters); a backend translates
// them to its own SQL. A read may end in "FOR UPDATE": inside a transaction
// its rows stay as read until the transaction ends (a server locks them; a
// file's write transaction holds the whole file already).
#include "db/store/DataSet.h"
#include "db/store/RowStore.h"
#include "db/store/SnapshotCache.h"
#include "db/store/TableVersions.h"
#include "db/store/DeferredReads.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One prepared statement and, once run, its current row.
class Cursor {
public:
    virtual ~Cursor() = default;

    // 1-based, in SQLite's numbering; a named parameter's name has its ':'.
    virtual int parameterCount() const = 0;
    virtual QString parameterName(int i) const = 0;
    virtual void bind(int i, const CellRef& value) = 0;
    void bindNull(int i) { bind(i, CellRef{}); }
    void bindInt(int i, qint64 v);
    void bindDouble(int i, double v);
    void bindText(int i, const QByteArray& utf8);

    // Runs the statement on the first call; true while a row is ready.
    // Throws EDatabaseError.
    virtual bool step() = 0;
    // Ready to run again, with the bindings kept until rebound.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int col) const = 0;
    // The kind the column was declared with; none for a computed column,
    // whose kind follows from what it holds.
    virtual std::optional<FieldKind> declaredKind(int col) const = 0;
    // A cell of the current row; its text lives until the next step.
    virtual CellRef cell(int col) const = 0;
    // Appends the current row; with `keyed`, column 0 is the row's key.
    virtual void appendRowTo(RowStore& rows, bool keyed) const;

    // Of the write that ran: the rows it changed, and the key of the row an
    // INSERT added.
    virtual qint64 rowsChanged() const = 0;
    virtual qint64 insertedKey() const = 0;

    // Runs a write of one row: an INSERT, or an UPDATE or DELETE by key that
    // writes its row only while it still holds what the write rests on.
    // `written` runs once the row is written, told the key of the row an
    // INSERT added; `refused`, which throws, once it was not (the row
    // changed or went). Inside a
    // transaction a store may send the write with what follows it, up to
    // the COMMIT, and learn its outcome only then: a refusal then fails the
    // commit, and nothing of the transaction is written. A file runs it at once.
    virtual void writeOne(std::function<void(qint64 key)> written, const std::function<void()>& refused);
    // Runs an INSERT of one row or many, which writes them all or fails:
    // inside a transaction a store may keep it to go later, as writeOne
    // does; its failure then fails what it went with.
    virtual void insertRows();
};

class Store {
public:
    virtual ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // What names the store to the user: the file, or the server's address
    // without any password.
    const QString& path() const { return path_; }
    // Tells this store handle from every other one the process opened, even
    // one opened later at the same address.
    quint64 serial() const { return serial_; }
    // Whether other programs commit to these books while this handle's
    // queries hold rows, as the tills sharing a server do.
    virtual bool sharedByTills() const { return false; }
    // How many times so far this handle sent something to a server and
    // waited for the answer: what each command pays again on a distant
    // server. A file has none.
    virtual quint64 roundTrips() const { return 0; }
    virtual std::unique_ptr<Cursor> prepare(const QString& statement) = 0;
    virtual void exec(const char* sql) = 0;

    // The count of `table`'s rows and the sums of its number columns (by
    // name, in ten-thousandths as core/TenThousandths.h counts each value),
    // as the store keeps them while rows are written; none when it keeps
    // none for the table, or none it can vouch for. Throws EDatabaseError.
    struct KeptSums {
        qint64 rows = 0;
        std::map<QString, long double> sums;
        bool operator==(const KeptSums&) const = default;
    };
    virtual std::optional<KeptSums> keptSums(const QString& table);

    // A read of the rows of `table` whose keys are among `keys`: the
    // statement, in prepare()'s form, whose rows are each such row's key and
    // then every column, in key order; and the one text bound to its ?1,
    // which names the keys. One statement for many keys: a distant server
    // answers all of them in one exchange.
    struct KeysRead {
        QString statement;
        QByteArray keys;
    };
    virtual KeysRead readOfKeys(const QString& table, const std::vector<qint64>& keys) const = 0;

    // How the tables changed: this program's writes as they are made, other
    // connections' commits as of the last catch-up.
    const TableVersions& versions() const { return versions_; }
    // This program just wrote row `key` of `table` as `values`, of the
    // columns `names` (see TableVersions::rowIs).
    void rowIs(const QString& table, qint64 key, const QStringList& names, std::vector<CellValue> values,
               std::vector<std::optional<double>> numbersBefore = {}) {
        versions_.rowIs(table, key, names, std::move(values), std::move(numbersBefore));
    }
    // Takes into versions() what other connections committed since the last
    // catch-up (on a server a round trip), and returns them. `rowsOf`: the
    // table whose rows written since the caller reads next; a server brings
    // them along in the same round trip (TableVersions::broughtOf).
    const TableVersions& catchUp(const QString& rowsOf = {});
    // As catchUp, with the commits this handle has heard of so far: on a
    // server no round trip only to hear more (the change log is read when
    // there is news). For a read about to go to the server anyway, whose
    // answer brings the rest.
    const TableVersions& catchUpHeard();
    // As catchUpHeard, for a read to be sent next, whose rows are named by
    // versions() as they are once it was sent: on a server the change log,
    // when there is news in it, is read in the same exchange as that read.
    // `unannounced`: read it even with no news heard yet, for a read whose
    // rows must agree with it (a commit's announcement may still be on its way).
    void catchUpWithNextRead(bool unannounced = false) { syncVersionsWithNextRead(unannounced); }
    SnapshotCache& snapshots() { return snapshots_; }
    DeferredReads& deferredReads() { return deferredReads_; }

    // Transactions. Writes made while one is open are undone in the snapshots
    // too when it rolls back; the undo steps are registered by the queries.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }
    // Tells one transaction of this handle from every other.
    quint64 transactionNumber() const { return transactions_; }
    void addUndo(std::function<void()> undo);
    // Sends the writes kept to go later (see Cursor::writeOne) now, in one
    // exchange, and learns their outcome: a long run of writes goes in a few
    // exchanges of a bounded size. A file keeps none.
    virtual void sendKeptWrites() {}

    // Transactions that wrote to any store and committed, in this process so
    // far: what tells a run that changed the books from one that only looked.
    static quint64 committedWrites();

    // Test seam: runs after every row written inside a transaction.
    static void setWriteHook(std::function<void()> hook);
    static void runWriteHook();

protected:
    explicit Store(QString path);
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;  // leaves the transaction open when it throws
    virtual void rollbackTransaction() = 0;
    virtual void syncVersions() = 0;
    virtual void syncHeardVersions() { syncVersions(); }
    virtual void syncVersionsWithNextRead(bool unannounced) {
        if (unannounced) syncVersions();
        else syncHeardVersions();
    }
    static void countCommittedWrite();

    TableVersions versions_;

private:
    QString path_;
    int depth_ = 0;
    quint64 transactions_ = 0;
    std::vector<std::function<void()>> undo_;
    SnapshotCache snapshots_;
    DeferredReads deferredReads_;
    quint64 serial_;
};

// Keeps a transaction open for its scope; rolls it back unless committed.
class StoreTransaction {
public:
    explicit StoreTransaction(std::shared_ptr<Store> store);
    ~StoreTransaction();
    void commit();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

private:
    std::shared_ptr<Store> store_;
    bool done_ = false;
};
