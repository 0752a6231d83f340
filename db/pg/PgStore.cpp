#include "db/pg/PgStore.h"

#include "db/Errors.h"
#include "db/LockWait.h"
#include "db/VectorState.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgDialect.h"

#include <charconv>
#include <cstring>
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

class PgCursor final : public Cursor {
public:
    PgCursor(PgStore& store, PgStore::Prepared prepared)
        : store_(store), p_(std::move(prepared)),
          values_(static_cast<size_t>(PQnparams(description()))) {}
    ~PgCursor() override { drain(); }

    int parameterCount() const override { return int(values_.size()); }
    QString parameterName(int i) const override { return p_.parameters.value(i - 1); }
    void bind(int i, const CellRef& v) override {
        if (i < 1 || size_t(i) > values_.size()) return;
        values_[size_t(i - 1)] = v.isNull() ? std::nullopt : std::optional<QByteArray>(textOf(v));
    }

    bool step() override {
        if (!started_) start();
        row_.reset();
        if (done_) return false;
        const lockwait::WaitEnd waited;
        vectorstate::clear();
        PGresult* r = PQgetResult(conn());
        if (!r) {
            done_ = true;
            return false;
        }
        pg::Result result(r);
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
            row_ = std::make_unique<pg::Result>(std::move(result));
            if (!p_.writtenTable.isEmpty()) {
                inserted_ = std::atoll(row_->value(0, 0));
                ++changed_;
                store_.rowWritten(p_.writtenTable, inserted_);
            }
            return true;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
            drain();
            if (changed_ > 0) store_.noteWrite();
            return false;
        default: {
            drain();
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            if (state && std::strcmp(state, "55P03") == 0) lockwait::ranOut();
            store_.connection().fail(r);
        }
        }
    }

    void reset() override {
        drain();
        row_.reset();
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

private:
    PGconn* conn() const { return store_.connection().get(); }
    const PGresult* description() const { return static_cast<const PGresult*>(p_.description.get()); }

    void start() {
        store_.applyLockWait();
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
            store_.connection().fail(nullptr);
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
    }

    PgStore& store_;
    PgStore::Prepared p_;
    std::vector<std::optional<QByteArray>> values_;
    std::unique_ptr<pg::Result> row_;
    bool started_ = false, done_ = false;
    qint64 changed_ = 0, inserted_ = 0;
};

std::map<QString, std::weak_ptr<PgStore>>& pool() {
    static std::map<QString, std::weak_ptr<PgStore>> p;
    return p;
}

constexpr size_t kMostPrepared = 256;

}  // namespace

std::shared_ptr<PgStore> PgStore::open(const QString& uri) {
    if (auto it = pool().find(uri); it != pool().end())
        if (auto h = it->second.lock(); h && h->usable()) return h;
    auto conn = std::make_unique<pg::Connection>(uri);
    // What the server says besides its answers (a session it ends) is no
    // message for the user; the errors carry their own texts.
    PQsetNoticeProcessor(conn->get(), [](void*, const char*) {}, nullptr);
    // Another till's commits are announced by the tables' triggers.
    conn->exec("LISTEN jxc_changed");
    const QString shown = conn->shownUri();
    std::shared_ptr<PgStore> h(new PgStore(std::move(conn), shown));
    pool()[uri] = h;
    return h;
}

PgStore::PgStore(std::unique_ptr<pg::Connection> conn, const QString& shownUri)
    : Store(shownUri, true), conn_(std::move(conn)) {}

PgStore::~PgStore() = default;

bool PgStore::usable() const { return PQstatus(conn_->get()) == CONNECTION_OK; }

std::unique_ptr<Cursor> PgStore::prepare(const QString& statement) {
    auto it = prepared_.find(statement);
    if (it == prepared_.end()) {
        if (prepared_.size() >= kMostPrepared) {
            conn_->exec("DEALLOCATE ALL");
            prepared_.clear();
        }
        const dialect::PgStatement translated = dialect::toPostgres(statement);
        Prepared p;
        p.name = "jxc" + QByteArray::number(quint64(prepared_.size()) + 1) + '_' +
                 QByteArray::number(qulonglong(std::hash<QString>{}(statement)), 36);
        p.parameters = translated.parameters;
        p.writtenTable = translated.writtenTable;
        const lockwait::WaitEnd waited;
        pg::Result made(PQprepare(conn_->get(), p.name.constData(), translated.sql.constData(), 0, nullptr));
        if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) conn_->fail(made.get());
        PGresult* described = PQdescribePrepared(conn_->get(), p.name.constData());
        p.description = std::shared_ptr<void>(described, [](void* r) { PQclear(static_cast<PGresult*>(r)); });
        if (PQresultStatus(described) != PGRES_COMMAND_OK) conn_->fail(described);
        it = prepared_.emplace(statement, std::move(p)).first;
    }
    return std::make_unique<PgCursor>(*this, it->second);
}

void PgStore::exec(const char* sql) {
    applyLockWait();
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
    conn_->exec("BEGIN");
    wroteInTransaction_ = false;
}

void PgStore::commitTransaction() {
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
    if (usable()) PQclear(PQexec(conn_->get(), "ROLLBACK"));
}

void PgStore::syncVersions() {
    PGconn* c = conn_->get();
    if (!usable()) {
        versions_.unknownChange();
        return;
    }
    // A commit announces itself before it returns to its till; a round trip
    // makes sure the notice has reached this connection too. Notices of this
    // connection's own commits are known row by row already.
    if (!inTransaction()) PQclear(PQexec(c, ""));
    PQconsumeInput(c);
    bool others = false;
    while (PGnotify* n = PQnotifies(c)) {
        if (n->be_pid != PQbackendPID(c)) others = true;
        PQfreemem(n);
    }
    if (others) versions_.unknownChange();
}
