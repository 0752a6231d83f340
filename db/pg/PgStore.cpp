#include "db/pg/PgStore.h"

#include "core/Errors.h"
#include "db/store/LockWait.h"
#include "core/VectorState.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgDialect.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgWait.h"

#include <algorithm>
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
        store_->connection().refuseWhileWaiting();
        if (!started_) start();
        row_.reset();
        if (!aside_.empty()) {
            row_ = std::make_unique<pg::Result>(std::move(aside_.front()));
            aside_.pop_front();
            return true;
        }
        if (done_) return finish();
        if (session_ != store_->session()) {
            done_ = true;
            store_->connection().fail(nullptr);
        }
        const lockwait::WaitEnd waited;
        vectorstate::clear();
        while (PGresult* r = store_->connection().nextResult()) {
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
        while (PGresult* r = store_->connection().nextResult()) {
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
        session_ = store_->session();
        // The server may have forgotten the statement since it was prepared.
        if (p_.generation != store_->generation()) p_ = store_->prepared(statement_);
        store_->connection().aboutToSend();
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
        // The connection it ran on is gone, and its rows with it.
        if (session_ != store_->session()) return;
        while (PGresult* r = store_->connection().nextResultQuietly()) PQclear(r);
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
    quint64 session_ = 0;  // of the connection the statement was sent on
};

// ---- PgStore ---------------------------------------------------------------

std::shared_ptr<PgStore> PgStore::open(const QString& uri, serverwait::Millis waitLimit) {
    if (auto it = pool().find(uri); it != pool().end())
        if (auto h = it->second.lock()) return h;
    auto conn = connect(uri, waitLimit);
    const QString shown = conn->shownUri();
    std::shared_ptr<PgStore> h(new PgStore(std::move(conn), uri, shown, waitLimit));
    pool()[uri] = h;
    return h;
}

std::unique_ptr<pg::Connection> PgStore::connect(const QString& uri, serverwait::Millis waitLimit) {
    auto conn = std::make_unique<pg::Connection>(uri, waitLimit);
    // What the server says besides its answers (a session it ends) is no
    // message for the user; the errors carry their own texts.
    PQsetNoticeProcessor(conn->get(), [](void*, const char*) {}, nullptr);
    // A till never works on a database that the store check refuses: one
    // whose columns changed kind would take figures it cannot hold.
    if (const QString fault = pg::connectFault(*conn); !fault.isEmpty()) throw EDatabaseError(fault);
    // Another till's commits are announced by the tables' triggers.
    conn->exec("LISTEN jxc_changed");
    return conn;
}

PgStore::PgStore(std::unique_ptr<pg::Connection> conn, QString uri, const QString& shownUri,
                 serverwait::Millis waitLimit)
    : Store(shownUri), conn_(std::move(conn)), uri_(std::move(uri)), waitLimit_(waitLimit) {}

PgStore::~PgStore() = default;

void PgStore::reconnect() {
    reading_ = nullptr;
    conn_ = connect(uri_, waitLimit_);
    prepared_.clear();
    ++generation_;
    ++session_;
    lockTimeout_ = -1;
    // What other tills wrote meanwhile went unannounced.
    versions_.unknownChange();
}

void PgStore::ensureConnected() {
    if (!conn_->stillThere()) reconnect();
}

void PgStore::putReadingAside() {
    if (reading_) {
        PgCursor* other = reading_;
        reading_ = nullptr;
        other->putRowsAside();
    }
}

void PgStore::beforeStatement() {
    conn_->refuseWhileWaiting();
    putReadingAside();
    // Inside a transaction a lost connection has lost the transaction too:
    // its statements fail, and the command rolls back whole.
    if (!inTransaction()) ensureConnected();
    applyLockWait();
}

void PgStore::finished(PgCursor* cursor) {
    if (reading_ == cursor) reading_ = nullptr;
}

const PgStore::Prepared& PgStore::prepared(const QString& statement) {
    conn_->refuseWhileWaiting();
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
    conn_->aboutToSend();
    if (!PQsendPrepare(conn_->get(), p.name.constData(), translated.sql.constData(), 0, nullptr)) conn_->fail(nullptr);
    conn_->result();
    conn_->aboutToSend();
    if (!PQsendDescribePrepared(conn_->get(), p.name.constData())) conn_->fail(nullptr);
    pg::Result described = conn_->result();
    p.description = std::shared_ptr<void>(described.release(), [](void* r) { PQclear(static_cast<PGresult*>(r)); });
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
    putReadingAside();
    // A command's first statement: a connection the server dropped since
    // the last command (a restart, say) is made again before it.
    ensureConnected();
    try {
        applyLockWait();
        conn_->exec("BEGIN");
    } catch (const EDatabaseError&) {
        // Broken just now, with nothing of the command sent yet: once more.
        if (conn_->ok() || conn_->gaveUp() != serverwait::GaveUp::No) throw;
        reconnect();
        applyLockWait();
        conn_->exec("BEGIN");
    }
    wroteInTransaction_ = false;
}

void PgStore::commitTransaction() {
    putReadingAside();
    // A transaction that wrote is known by its id, so that a connection
    // lost during COMMIT can still learn whether the server committed it.
    QByteArray xid;
    const int backend = conn_->backendPid();
    if (wroteInTransaction_) xid = conn_->exec("SELECT pg_current_xact_id()").value(0, 0);
    try {
        const pg::Result r = conn_->exec("COMMIT");
        // A transaction the server had already aborted answers COMMIT with ROLLBACK.
        if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw EDatabaseError(QStringLiteral("服务器没有提交本次操作，所有改动都已撤销"));
    } catch (const EDatabaseError&) {
        if (xid.isEmpty() || conn_->ok()) throw;
        switch (commitOutcome(xid, backend)) {
        case CommitOutcome::Committed: break;
        case CommitOutcome::Aborted: throw;
        case CommitOutcome::Unknown:
            throw EConnectionLost(QStringLiteral(
                "提交这一步时与数据库服务器的连接中断了，无法确定修改是否已经保存。请先按“刷新”查看，"
                "确认没有保存后再做一次，以免重复"));
        }
    }
    if (wroteInTransaction_) countCommittedWrite();
    wroteInTransaction_ = false;
}

PgStore::CommitOutcome PgStore::commitOutcome(const QByteArray& xid, int backend) {
    try {
        reconnect();
        // The answer is due at once; a session still ending gets moments.
        pg::SocketWait patience(std::min(waitLimit_, serverwait::Millis(5000)));
        bool stopped = false;
        for (;;) {
            const pg::Result r = conn_->exec("SELECT pg_xact_status($1::xid8)", {xid});
            const QString status = r.isNull(0, 0) ? QString() : r.text(0, 0);
            if (status == QLatin1String("committed")) return CommitOutcome::Committed;
            if (status == QLatin1String("aborted")) return CommitOutcome::Aborted;
            if (status != QLatin1String("in progress")) return CommitOutcome::Unknown;
            // The old session never heard the COMMIT, or has not finished
            // it: ended, it settles one way or the other at once. A role
            // may end its own sessions; only the one still holding this
            // transaction is ended, never a later session with its number.
            if (!stopped) {
                stopped = true;
                try {
                    conn_->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = $1 "
                                "AND backend_xid = (($2::xid8)::text::numeric % 4294967296)::text::xid",
                                {QByteArray::number(backend), xid});
                } catch (const EDatabaseError&) {
                    if (!conn_->ok()) return CommitOutcome::Unknown;
                }
            }
            if (!patience.pause(serverwait::Millis(50))) return CommitOutcome::Unknown;
        }
    } catch (const EDatabaseError&) {
        return CommitOutcome::Unknown;
    }
}

void PgStore::rollbackTransaction() {
    wroteInTransaction_ = false;
    lockTimeout_ = -1;  // a SET inside the transaction is undone with it
    try {
        putReadingAside();
        // Nothing to undo on a broken connection: the server has rolled back.
        if (conn_->ok()) conn_->exec("ROLLBACK");
    } catch (const EDatabaseError&) {
        // A rollback that fails leaves the server to roll back when the
        // connection ends; nothing of the transaction was committed.
    }
}

void PgStore::syncVersions() {
    // Inside a transaction the reads go to the server anyway; its own
    // commits announce themselves at its end.
    if (inTransaction() || reading_) return;
    ensureConnected();
    PGconn* c = conn_->get();
    // A commit announces itself before it returns to its till; a round trip
    // makes sure the notice has reached this connection too. It also tells a
    // connection the server dropped, which is made again here.
    try {
        conn_->execScript("");
    } catch (const EDatabaseError&) {
        // A wait the user or the limit gave up ends the command; a
        // connection found broken is made again and the command goes on.
        if (conn_->ok() || conn_->gaveUp() != serverwait::GaveUp::No) throw;
        reconnect();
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
        changeLog_.seen = conn_->exec("SELECT pg_current_snapshot()::text").value(0, 0);
    } catch (const EDatabaseError&) {
        // A wait given up ends the command; else the next statement says
        // what is wrong with the connection.
        changeLog_.connection = nullptr;
        if (conn_->gaveUp() != serverwait::GaveUp::No) throw;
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
        // statement says what is wrong with the connection. A wait given up
        // ends the command.
        versions_.unknownChange();
        changeLog_.connection = nullptr;
        if (conn_->gaveUp() != serverwait::GaveUp::No) throw;
    }
}
