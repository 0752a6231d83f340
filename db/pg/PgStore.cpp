#include "db/pg/PgStore.h"

#include "db/Errors.h"
#include "db/LockWait.h"
#include "db/VectorState.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgDialect.h"

#include <charconv>
#include <cstring>
#include <deque>
#include <libpq-fe.h>

namespace {

// Type Oids of the values the store's tables and statements return.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

enum class ValueKind { Int, Real, Bool, Text };

ValueKind valueKind(Oid type) {
    switch (type) {
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid: return ValueKind::Int;
    case kFloat4:
    case kFloat8:
    case kNumeric: return ValueKind::Real;
    case kBool: return ValueKind::Bool;
    default: return ValueKind::Text;
    }
}

FieldKind fieldKind(Oid type) {
    if (type == kDate || type == kTimestamp || type == kTimestampTz) return FieldKind::DateTime;
    return valueKind(type) == ValueKind::Text ? FieldKind::Text : FieldKind::Number;
}

QByteArray textOf(const CellRef& v) {
    switch (v.type) {
    case CellType::Real: return QByteArray::number(v.real, 'g', 17);
    case CellType::Int: return QByteArray::number(v.integer);
    default: return QByteArray(v.text, qsizetype(v.length));
    }
}

std::map<QString, std::weak_ptr<PgStore>>& pool() {
    static std::map<QString, std::weak_ptr<PgStore>> p;
    return p;
}

constexpr size_t kMostPrepared = 256;

// More changes by other tills than this since the last look make the tables
// unknown instead of followed row by row.
constexpr int kMostChangesFollowed = 50'000;

}  // namespace

// ---- PgCursor --------------------------------------------------------------

class PgCursor final : public Cursor {
public:
    PgCursor(std::shared_ptr<PgStore> store, const QString& statement)
        : store_(std::move(store)), statement_(statement), p_(store_->prepared(statement)),
          values_(static_cast<size_t>(PQnparams(description()))) {}
    ~PgCursor() override {
        drain();
        store_->finished(this);
    }

    int parameterCount() const override { return int(values_.size()); }
    QString parameterName(int i) const override { return p_.parameters.value(i - 1); }
    void bind(int i, const CellRef& v) override {
        if (i < 1 || size_t(i) > values_.size()) return;
        values_[size_t(i - 1)] = v.isNull() ? std::nullopt : std::optional<QByteArray>(textOf(v));
    }

    bool step() override {
        if (!started_) start();
        row_.reset();
        if (!aside_.empty()) {
            row_ = std::make_unique<pg::Result>(std::move(aside_.front()));
            aside_.pop_front();
            return true;
        }
        if (done_) return finish();
        const lockwait::WaitEnd waited;
        vectorstate::clear();
        while (PGresult* r = PQgetResult(conn())) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                row_ = std::make_unique<pg::Result>(take(r));
                return true;
            }
            if (!end(r)) break;
        }
        done_ = true;
        return finish();
    }

    void reset() override {
        drain();
        row_.reset();
        aside_.clear();
        failed_.reset();
        started_ = done_ = false;
        changed_ = 0;
    }

    int columnCount() const override { return PQnfields(description()); }
    QString columnName(int col) const override { return QString::fromUtf8(PQfname(description(), col)); }
    std::optional<FieldKind> declaredKind(int col) const override { return fieldKind(PQftype(description(), col)); }

    CellRef cell(int col) const override {
        CellRef r;
        if (!row_ || PQgetisnull(row_->get(), 0, col)) return r;
        const char* text = PQgetvalue(row_->get(), 0, col);
        const int length = PQgetlength(row_->get(), 0, col);
        switch (valueKind(PQftype(description(), col))) {
        case ValueKind::Int:
            r.type = CellType::Int;
            std::from_chars(text, text + length, r.integer);
            break;
        case ValueKind::Real:
            r.type = CellType::Real;
            std::from_chars(text, text + length, r.real);
            break;
        case ValueKind::Bool:
            r.type = CellType::Int;
            r.integer = text[0] == 't' ? 1 : 0;
            break;
        case ValueKind::Text:
            r.type = CellType::ShortText;
            r.text = text;
            r.length = uint32_t(length);
        }
        return r;
    }

    qint64 rowsChanged() const override { return changed_; }
    qint64 insertedKey() const override { return inserted_; }

    // Another statement is about to start: the rest of this result is read
    // now and kept for the steps still to come.
    void putRowsAside() {
        while (PGresult* r = PQgetResult(conn())) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) aside_.push_back(take(r));
            else end(r);
        }
        done_ = true;
    }

private:
    PGconn* conn() const { return store_->connection().get(); }
    const PGresult* description() const { return static_cast<const PGresult*>(p_.description.get()); }

    // A row of the result; the key of a row a write returned is logged.
    pg::Result take(PGresult* r) {
        pg::Result row(r);
        if (!p_.writtenTable.isEmpty()) {
            inserted_ = std::atoll(row.value(0, 0));
            ++changed_;
            store_->rowWritten(p_.writtenTable, inserted_);
        }
        return row;
    }

    // The result that ends the statement; false when it is an error, which
    // the next step throws once the connection is free again.
    bool end(PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            PQclear(r);
            return true;
        }
        if (!failed_) failed_ = std::make_unique<pg::Result>(r);
        else PQclear(r);
        return true;
    }

    bool finish() {
        store_->finished(this);
        if (failed_) {
            const pg::Result failed = std::move(*failed_);
            failed_.reset();
            const char* state = PQresultErrorField(failed.get(), PG_DIAG_SQLSTATE);
            if (state && std::strcmp(state, "55P03") == 0) lockwait::ranOut();
            store_->connection().fail(failed.get());
        }
        if (changed_ > 0 && !counted_) {
            counted_ = true;
            store_->noteWrite();
        }
        return false;
    }

    void start() {
        store_->beforeStatement();
        // The server may have forgotten the statement since it was prepared.
        if (p_.generation != store_->generation()) p_ = store_->prepared(statement_);
        store_->reading(this);
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const auto& v : values_) {
            values.push_back(v ? v->constData() : nullptr);
            lengths.push_back(v ? int(v->size()) : 0);
        }
        started_ = true;
        if (!PQsendQueryPrepared(conn(), p_.name.constData(), int(values.size()), values.data(), lengths.data(),
                                 nullptr, 0)) {
            done_ = true;
            store_->finished(this);
            store_->connection().fail(nullptr);
        }
        // Rows come one by one, never the whole result in the client at once.
        PQsetSingleRowMode(conn());
    }

    // A statement left before its end is read to the end, so the
    // connection is free for the next one.
    void drain() {
        if (!started_ || done_) return;
        done_ = true;
        while (PGresult* r = PQgetResult(conn())) PQclear(r);
        store_->finished(this);
    }

    std::shared_ptr<PgStore> store_;
    QString statement_;
    PgStore::Prepared p_;
    std::vector<std::optional<QByteArray>> values_;
    std::unique_ptr<pg::Result> row_;
    std::deque<pg::Result> aside_;
    std::unique_ptr<pg::Result> failed_;
    bool started_ = false, done_ = false, counted_ = false;
    qint64 changed_ = 0, inserted_ = 0;
};

// ---- PgStore ---------------------------------------------------------------

std::shared_ptr<PgStore> PgStore::open(const QString& uri) {
    if (auto it = pool().find(uri); it != pool().end())
        if (auto h = it->second.lock()) return h;
    auto conn = connect(uri);
    const QString shown = conn->shownUri();
    std::shared_ptr<PgStore> h(new PgStore(std::move(conn), uri, shown));
    pool()[uri] = h;
    return h;
}

std::unique_ptr<pg::Connection> PgStore::connect(const QString& uri) {
    auto conn = std::make_unique<pg::Connection>(uri);
    // What the server says besides its answers (a session it ends) is no
    // message for the user; the errors carry their own texts.
    PQsetNoticeProcessor(conn->get(), [](void*, const char*) {}, nullptr);
    // Another till's commits are announced by the tables' triggers.
    conn->exec("LISTEN jxc_changed");
    return conn;
}

PgStore::PgStore(std::unique_ptr<pg::Connection> conn, QString uri, const QString& shownUri)
    : Store(shownUri, true), conn_(std::move(conn)), uri_(std::move(uri)) {}

PgStore::~PgStore() = default;

void PgStore::reconnectIfLost() {
    if (PQstatus(conn_->get()) == CONNECTION_OK || inTransaction()) return;
    reading_ = nullptr;
    conn_ = connect(uri_);
    prepared_.clear();
    ++generation_;
    lockTimeout_ = -1;
    // What other tills wrote meanwhile went unannounced.
    versions_.unknownChange();
}

void PgStore::beforeStatement() {
    if (reading_) {
        PgCursor* other = reading_;
        reading_ = nullptr;
        other->putRowsAside();
    }
    reconnectIfLost();
    applyLockWait();
}

void PgStore::finished(PgCursor* cursor) {
    if (reading_ == cursor) reading_ = nullptr;
}

const PgStore::Prepared& PgStore::prepared(const QString& statement) {
    if (auto it = prepared_.find(statement); it != prepared_.end() && it->second.generation == generation_)
        return it->second;
    beforeStatement();
    if (prepared_.size() >= kMostPrepared) {
        // Cursors still holding one of them prepare theirs again.
        conn_->exec("DEALLOCATE ALL");
        prepared_.clear();
        ++generation_;
    }
    const dialect::PgStatement translated = dialect::toPostgres(statement);
    Prepared p;
    p.name = "jxc" + QByteArray::number(++names_);
    p.parameters = translated.parameters;
    p.writtenTable = translated.writtenTable;
    p.generation = generation_;
    const lockwait::WaitEnd waited;
    const pg::Result made(PQprepare(conn_->get(), p.name.constData(), translated.sql.constData(), 0, nullptr));
    if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) conn_->fail(made.get());
    PGresult* described = PQdescribePrepared(conn_->get(), p.name.constData());
    p.description = std::shared_ptr<void>(described, [](void* r) { PQclear(static_cast<PGresult*>(r)); });
    if (PQresultStatus(described) != PGRES_COMMAND_OK) conn_->fail(described);
    return prepared_[statement] = std::move(p);
}

std::unique_ptr<Cursor> PgStore::prepare(const QString& statement) {
    return std::make_unique<PgCursor>(shared_from_this(), statement);
}

void PgStore::exec(const char* sql) {
    beforeStatement();
    conn_->exec(sql);
}

void PgStore::applyLockWait() {
    // A command waits the whole time once; after that every wait fails at once.
    const int wanted = lockwait::spent() ? 1 : lockwait::timeoutMs();
    if (wanted == lockTimeout_) return;
    conn_->exec("SET lock_timeout = " + QByteArray::number(wanted));
    lockTimeout_ = wanted;
}

void PgStore::rowWritten(const QString& table, qint64 key) { versions_.rowWritten(table, key); }

void PgStore::noteWrite() {
    if (inTransaction()) wroteInTransaction_ = true;
    else countCommittedWrite();
}

void PgStore::beginTransaction() {
    beforeStatement();
    conn_->exec("BEGIN");
    wroteInTransaction_ = false;
}

void PgStore::commitTransaction() {
    beforeStatement();
    const pg::Result r = conn_->exec("COMMIT");
    // A transaction the server had already aborted answers COMMIT with ROLLBACK.
    if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
        throw EDatabaseError(QStringLiteral("服务器没有提交本次操作，所有改动都已撤销"));
    if (wroteInTransaction_) countCommittedWrite();
    wroteInTransaction_ = false;
}

void PgStore::rollbackTransaction() {
    wroteInTransaction_ = false;
    lockTimeout_ = -1;  // a SET inside the transaction is undone with it
    if (reading_) {
        PgCursor* other = reading_;
        reading_ = nullptr;
        other->putRowsAside();
    }
    if (PQstatus(conn_->get()) == CONNECTION_OK) PQclear(PQexec(conn_->get(), "ROLLBACK"));
}

void PgStore::syncVersions() {
    // Inside a transaction the reads go to the server anyway; its own
    // commits announce themselves at its end.
    if (inTransaction() || reading_) return;
    PGconn* c = conn_->get();
    // A commit announces itself before it returns to its till; a round trip
    // makes sure the notice has reached this connection too. It also tells a
    // connection the server dropped, which is made again here.
    PQclear(PQexec(c, ""));
    if (PQstatus(c) != CONNECTION_OK) {
        reconnectIfLost();
        return;
    }
    PQconsumeInput(c);
    bool others = false;
    // Notices of this connection's own commits are known row by row already;
    // every window of this program shares this connection, so they are all
    // of them.
    while (PGnotify* n = PQnotifies(c)) {
        if (n->be_pid != PQbackendPID(c)) others = true;
        PQfreemem(n);
    }
    if (c != changeLog_.connection || PQbackendPID(c) != changeLog_.pid) {
        // A new connection: what was committed while there was none is not
        // known; the log is followed from now on.
        if (changeLog_.followed) versions_.unknownChange();
        followChangeLog();
        return;
    }
    if (others) catchUpFromChangeLog();
}

void PgStore::followChangeLog() {
    PGconn* c = conn_->get();
    changeLog_.connection = c;
    changeLog_.pid = PQbackendPID(c);
    changeLog_.followed = true;
    changeLog_.seen.clear();
    try {
        const pg::Result r =
            conn_->exec("SELECT pg_current_snapshot()::text, to_regprocedure('jxc_changes_since(pg_snapshot)') IS NOT NULL");
        // A store made before there was a change log: other tills' commits
        // make every table unknown, as they did then.
        if (r.text(0, 1).startsWith('t')) changeLog_.seen = r.value(0, 0);
    } catch (const EDatabaseError&) {
        // The next statement says what is wrong with the connection.
        changeLog_.connection = nullptr;
    }
}

void PgStore::catchUpFromChangeLog() {
    if (changeLog_.seen.isEmpty()) {
        versions_.unknownChange();
        return;
    }
    try {
        const pg::Result r = conn_->exec("SELECT pg_current_snapshot()::text, NULL::text, NULL::bigint UNION ALL "
                                         "SELECT NULL, tbl, row_key FROM jxc_changes_since($1::pg_snapshot)",
                                         {changeLog_.seen});
        QByteArray now;
        bool pruned = false;
        for (int row = 0; row < r.rows(); ++row) {
            if (!r.isNull(row, 0)) now = r.value(row, 0);
            else if (r.isNull(row, 1)) pruned = true;
        }
        // Past what a row log holds well, a whole read is cheaper anyway.
        if (pruned || now.isEmpty() || r.rows() > kMostChangesFollowed) {
            versions_.unknownChange();
        } else {
            for (int row = 0; row < r.rows(); ++row)
                if (r.isNull(row, 0)) versions_.rowWritten(r.text(row, 1), std::atoll(r.value(row, 2)));
        }
        if (!now.isEmpty()) changeLog_.seen = now;
    } catch (const EDatabaseError&) {
        // The log could not be read: the tables are read whole, and the next
        // statement says what is wrong with the connection.
        versions_.unknownChange();
        changeLog_.connection = nullptr;
    }
}
