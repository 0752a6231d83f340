#include "db/pg/PgSession.h"

#include "core/Errors.h"
#include "db/store/LockWait.h"
#include "db/pg/PgDialect.h"
#include "db/pg/PgResultStream.h"

#include <libpq-fe.h>

namespace pg {

namespace {
// Past this many, the server is told to forget them all.
constexpr size_t kMostPrepared = 256;
// Parameters whose description libpq still takes (its limit is a message of 30000 bytes).
constexpr qsizetype kMostDescribedParameters = 7000;
}  // namespace

Session::Session(std::unique_ptr<Connection> conn) : conn_(std::move(conn)) {}

Session::~Session() = default;

void Session::reset(std::unique_ptr<Connection> conn) {
    // A stream still holding rows of the old connection learns from the
    // serial that they are gone.
    coming_.reset();
    roundTripsBefore_ += conn_->roundTrips();
    conn_ = std::move(conn);
    ++serial_;
    forgetPrepared();
    lockTimeout_ = -1;
    othersCommitted_ = false;
}

void Session::forgetPrepared() {
    prepared_.clear();
    ++generation_;
}

const Prepared* Session::preparedFor(const QString& statement) const {
    const auto it = prepared_.find(statement);
    return it == prepared_.end() ? nullptr : &it->second;
}

Prepared Session::unprepared(const QString& statement) {
    const dialect::PgStatement translated = dialect::toPostgres(statement);
    // libpq takes the description of more parameters than this for a broken
    // connection; the statement is refused before anything is sent.
    if (translated.parameters.size() > kMostDescribedParameters)
        throw EDatabaseError(QStringLiteral("语句有 %1 个参数，太多了：在服务器上一条语句最多 %2 个")
                                 .arg(translated.parameters.size())
                                 .arg(kMostDescribedParameters));
    Prepared p;
    p.statement = statement;
    p.sql = translated.sql;
    p.name = "jxc" + QByteArray::number(++names_);
    p.parameters = translated.parameters;
    p.writtenTable = translated.writtenTable;
    p.generation = generation_;
    return p;
}

void Session::roomForOneMore() {
    if (prepared_.size() < kMostPrepared) return;
    // Cursors still holding one of them prepare theirs again.
    conn_->exec("DEALLOCATE ALL");
    forgetPrepared();
}

void Session::keep(const Prepared& p, Result described) {
    Prepared& kept = prepared_[p.statement] = p;
    kept.description = std::shared_ptr<void>(described.release(), [](void* r) { PQclear(static_cast<PGresult*>(r)); });
}

const Prepared& Session::prepare(const QString& statement) {
    Prepared p = unprepared(statement);
    describe(p);
    return prepared_[statement];
}

void Session::describe(Prepared& p) {
    if (p.description && p.generation == generation_) return;
    roomForOneMore();
    p.generation = generation_;
    const lockwait::WaitEnd waited;
    keep(p, conn_->prepareDescribed(p.name, p.sql));
    p = prepared_[p.statement];
}

std::shared_ptr<ResultStream> Session::send(Prepared& p, const Params& values, std::function<void(qint64)> written,
                                            const std::vector<QByteArray>& ahead, std::vector<Result>* aheadAnswers) {
    const bool toPrepare = readyToQueue(p) > 1;
    if (ahead.empty() && !toPrepare) {
        conn_->aboutToSend();
        if (!sendRun(p, values)) conn_->fail(nullptr);
    } else {
        // What goes before it, in the same exchange: the statements ahead,
        // then its own preparing and description.
        const auto sendAll = [&] {
            for (const QByteArray& sql : ahead)
                if (!PQsendQueryParams(conn_->get(), sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                    return false;
            return queue(p, values);
        };
        std::vector<Result> answers = conn_->sendAfter(int(ahead.size()) + (toPrepare ? 2 : 0), sendAll);
        if (toPrepare) {
            keep(p, std::move(answers.back()));
            p = prepared_[p.statement];
            answers.resize(ahead.size());
        }
        if (aheadAnswers) *aheadAnswers = std::move(answers);
    }
    auto stream = std::make_shared<ResultStream>(*this, std::move(written));
    coming_ = stream;
    // Rows come one by one, never the whole result in the client at once.
    PQsetSingleRowMode(conn_->get());
    return stream;
}

int Session::readyToQueue(Prepared& p) {
    if (p.description && p.generation == generation_) return 1;
    roomForOneMore();
    p.description.reset();
    p.generation = generation_;
    return 3;
}

bool Session::queue(const Prepared& p, const Params& values) {
    PGconn* c = conn_->get();
    if (!p.description && (!PQsendPrepare(c, p.name.constData(), p.sql.constData(), 0, nullptr) ||
                           !PQsendDescribePrepared(c, p.name.constData())))
        return false;
    return sendRun(p, values);
}

bool Session::sendRun(const Prepared& p, const Params& values) {
    std::vector<const char*> texts;
    std::vector<int> lengths;
    texts.reserve(values.size());
    lengths.reserve(values.size());
    for (const auto& v : values) {
        texts.push_back(v ? v->constData() : nullptr);
        lengths.push_back(v ? int(v->size()) : 0);
    }
    return PQsendQueryPrepared(conn_->get(), p.name.constData(), int(texts.size()), texts.data(), lengths.data(),
                               nullptr, 0) != 0;
}

Result& Session::queued(Prepared& p, std::vector<Result>& answers, size_t& at) {
    if (p.description) return answers[at++];
    Result& prepared = answers[at];
    Result& described = answers[at + 1];
    Result& run = answers[at + 2];
    at += 3;
    // A statement the server could not prepare says why there, not at its run.
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return prepared;
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) return described;
    keep(p, std::move(described));
    p = prepared_[p.statement];
    return run;
}

bool Session::resultComing() const {
    const auto stream = coming_.lock();
    return stream && stream->coming();
}

void Session::putResultAside() {
    const auto stream = coming_.lock();
    coming_.reset();
    if (stream && stream->coming()) stream->putAside();
}

void Session::setLockTimeout(int ms) {
    if (ms == lockTimeout_) return;
    conn_->exec(lockTimeoutStatement(ms));
    lockTimeout_ = ms;
}

QByteArray Session::lockTimeoutStatement(int ms) const {
    return ms == lockTimeout_ ? QByteArray() : "SET lock_timeout = " + QByteArray::number(ms);
}

void Session::takeNotices() {
    PGconn* c = conn_->get();
    // Notices of this connection's own commits are known row by row
    // already; every window of this program shares this connection, so they
    // are all of them.
    while (PGnotify* n = PQnotifies(c)) {
        if (n->be_pid != PQbackendPID(c)) othersCommitted_ = true;
        PQfreemem(n);
    }
}

bool Session::othersCommitted() {
    PQconsumeInput(conn_->get());
    takeNotices();
    const bool others = othersCommitted_;
    othersCommitted_ = false;
    return others;
}

}  // namespace pg
