#include "db/pg/PgConnection.h"

#include "core/Errors.h"
#include "db/pg/PgErrors.h"
#include "db/pg/PgHostLookup.h"
#include "db/pg/PgNotices.h"
#include "db/pg/PgUri.h"

#include "db/pg/PgWait.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <utility>

namespace pg {

namespace {

// What the server says besides its answers is logged, not printed. The last
// words of a session the server ends (FATAL), received while the connection
// was idle, also set `ended`: the connection is gone even before its socket
// closes.
void logNotice(void* ended, const PGresult* notice) {
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    const QByteArray text = QByteArray(PQresultErrorMessage(notice)).trimmed();
    const auto is = [severity](const char* s) { return severity && std::strcmp(severity, s) == 0; };
    if (ended && (is("FATAL") || is("PANIC"))) *static_cast<bool*>(ended) = true;
    if (is("DEBUG") || is("LOG")) qCDebug(lcServer, "%s", text.constData());
    else if (is("NOTICE") || is("INFO")) qCInfo(lcServer, "%s", text.constData());
    else qCWarning(lcServer, "%s", text.constData());  // WARNING, and a session's FATAL end
}

// Asks the server to cancel what `conn` runs now, from a thread of its own:
// the request may itself hang on a dead network, and nobody waits for it.
// What it returns turns true once the request has been delivered (or has
// failed); null when none could be made.
std::shared_ptr<std::atomic<bool>> cancelInBackground(pg_conn* conn) {
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel) return nullptr;
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    std::thread([cancel, delivered] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
        *delivered = true;
    }).detach();
    return delivered;
}

}  // namespace

Result::Result(PGresult* r) : r_(r) {}

void Result::Clear::operator()(PGresult* r) const { PQclear(r); }

int Result::rows() const { return PQntuples(r_.get()); }
int Result::columns() const { return PQnfields(r_.get()); }
bool Result::isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
const char* Result::value(int row, int col) const { return PQgetvalue(r_.get(), row, col); }
int Result::length(int row, int col) const { return PQgetlength(r_.get(), row, col); }
QString Result::text(int row, int col) const { return QString::fromUtf8(value(row, col), length(row, col)); }
QString Result::columnName(int col) const { return QString::fromUtf8(PQfname(r_.get(), col)); }
unsigned Result::columnType(int col) const { return PQftype(r_.get(), col); }
qint64 Result::rowsAffected() const { return QByteArray(PQcmdTuples(r_.get())).toLongLong(); }
bool Result::ok() const {
    const ExecStatusType status = PQresultStatus(r_.get());
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}
bool Result::singleRow() const { return PQresultStatus(r_.get()) == PGRES_SINGLE_TUPLE; }
QByteArray Result::sqlState() const { return QByteArray(PQresultErrorField(r_.get(), PG_DIAG_SQLSTATE)); }
QByteArray Result::commandStatus() const { return r_ ? QByteArray(PQcmdStatus(r_.get())) : QByteArray(); }

namespace {

// The connect_timeout of the settings, in milliseconds. As libpq does, less
// than two seconds counts as two; none at all (0) as ours.
serverwait::Millis connectTimeout(PQconninfoOption* options) {
    int seconds = Connection::kConnectTimeoutSeconds;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, "connect_timeout") != 0 || !o->val) continue;
        bool ok = false;
        const int given = QByteArray(o->val).trimmed().toInt(&ok);
        if (ok && given > 0) seconds = qMax(given, 2);
    }
    PQconninfoFree(options);
    return serverwait::Millis(seconds * 1000);
}

// Drives a connection started with PQconnectStartParams to its end. `wait`
// bounds the whole attempt, the host's lookup, every address and every try
// of it together, and the windows stay alive meanwhile.
// `roundTrips` counts each wait for the server that follows a send.
bool finishConnecting(PGconn* conn, SocketWait& wait, serverwait::GaveUp& gaveUp, quint64& roundTrips) {
    PostgresPollingStatusType status = PGRES_POLLING_WRITING, before = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        // More of the same answer is no new round trip.
        if (status == PGRES_POLLING_READING && before != PGRES_POLLING_READING) ++roundTrips;
        if (const int fd = PQsocket(conn); fd >= 0) {
            bool ready = false;
            while (!ready) {
                if (!wait.slice(fd, status == PGRES_POLLING_WRITING)) {
                    gaveUp = wait.gaveUp();
                    return false;
                }
                pollfd p{fd, short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
                ready = ::poll(&p, 1, 0) != 0;
            }
        }
        before = status;
        status = PQconnectPoll(conn);
    }
    return status == PGRES_POLLING_OK;
}

}  // namespace

Connection::Connection(const QString& uri, serverwait::Millis waitLimit, const std::vector<Statement>& askedAhead)
    : shownUri_(pg::shownUri(uri)), waitLimit_(waitLimit) {
    const QString shown = "“" + shownUri_ + "”";
    if (!isConnectionText(uri)) throw EDatabaseError(shown + "不是 PostgreSQL 的连接地址：它应以 postgresql:// 开头");
    if (const QString why = uriFault(uri); !why.isEmpty())
        throw EDatabaseError(shown + "不是有效的 PostgreSQL 连接地址（" + why + "）");
    // Nothing of an earlier attempt is held against this one: a server that
    // timed out or broke a connection may be back, and every command that
    // needs it tries afresh, with its own full limit.
    const QByteArray text = uri.toUtf8();

    // Settings before the connection text are defaults it may override;
    // those after it override its own. The keepalives and the user timeout
    // let the system notice a server or network that vanished without a word.
    std::vector<const char*> keys = {
        "connect_timeout",  "keepalives", "keepalives_idle", "keepalives_interval",      "keepalives_count",
        "tcp_user_timeout", "dbname",     "client_encoding", "fallback_application_name"};
    const QByteArray timeout = QByteArray::number(kConnectTimeoutSeconds);
    std::vector<const char*> values = {timeout.constData(), "1",    "10", "5", "3", "20000",
                                       text.constData(),    "UTF8", "jxc"};
    // The windows' box says which server is being connected to, its
    // settings and the caller's questions included.
    const serverwait::Connecting connecting(shownUri_);
    const serverwait::Millis limit = connectTimeout(PQconninfoParse(text.constData(), nullptr));
    serverwait::GaveUp gaveUp = serverwait::GaveUp::No;
    {
        // One limit for the lookup and the connection together.
        SocketWait wait(limit);
        const HostLookup looked = lookUpHost(text, wait);
        if (looked.outcome == HostLookup::Outcome::GaveUp) gaveUp = wait.gaveUp();
        if (looked.outcome == HostLookup::Outcome::NotFound)
            throw EDatabaseError("无法连接数据库" + shown + "：找不到服务器“" + QString::fromUtf8(looked.host) +
                                 "”（这个名称查不到地址）。请检查连接地址里的服务器名称和网络");
        // Looked up here, the addresses go to libpq, which then looks up nothing.
        if (looked.outcome == HostLookup::Outcome::Found) {
            keys.insert(keys.end(), {"host", "hostaddr"});
            values.insert(values.end(), {looked.hosts.constData(), looked.hostaddr.constData()});
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        if (gaveUp == serverwait::GaveUp::No) conn_ = PQconnectStartParams(keys.data(), values.data(), 1);
        if (conn_ && PQstatus(conn_) != CONNECTION_BAD) {
            // libpq keeps no SQLSTATE of a refused login; a verbose message shows it.
            PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);
            PQsetNoticeReceiver(conn_, logNotice, &endedByServer_);
            finishConnecting(conn_, wait, gaveUp, roundTrips_);
        }
    }
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        QString why = connectionErrorText(conn_, uri);
        if (gaveUp == serverwait::GaveUp::AtLimit) {
            why = "无法连接数据库" + shown + "：服务器在 " + QString::number(limit.count() / 1000) +
                  " 秒内没有应答。请检查连接地址、网络和服务器";
        } else if (gaveUp == serverwait::GaveUp::ByUser) {
            why = "已取消连接数据库" + shown;
        }
        const bool passwordNeeded = conn_ && PQconnectionNeedsPassword(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        if (passwordNeeded) throw EPasswordNeeded(why);
        throw EDatabaseError(why);
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    try {
        // Date-times as 'YYYY-MM-DD HH:MM:SS', every float text the shortest
        // that reads back exactly, and no zone ever shifting a time.
        std::vector<Statement> setup{
            {"SET DateStyle = ISO, YMD", {}}, {"SET extra_float_digits = 1", {}}, {"SET TimeZone = 'UTC'", {}}};
        setup.insert(setup.end(), askedAhead.begin(), askedAhead.end());
        askAhead(setup);
        for (size_t i = 0; i < 3; ++i) exec(setup[i].sql);
        // A statement of the caller's that failed there leaves no
        // transaction open for the ones that come after.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) exec("ROLLBACK");
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

Connection::~Connection() { PQfinish(conn_); }

bool Connection::ok() const { return PQstatus(conn_) == CONNECTION_OK; }

bool Connection::transactionOpen() const {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool Connection::idle() const { return PQtransactionStatus(conn_) == PQTRANS_IDLE; }

bool Connection::queueText(const char* sql) {
    return PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

int Connection::backendPid() const { return PQbackendPID(conn_); }

namespace {

bool succeeded(const PGresult* r) {
    switch (PQresultStatus(r)) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
        case PGRES_EMPTY_QUERY:
        case PGRES_COPY_IN:
        case PGRES_COPY_OUT:
            return r != nullptr;
        default:
            return false;
    }
}

}  // namespace

Result Connection::exec(const QByteArray& sql, const Params& params) {
    if (!ahead_.empty())
        if (const auto kept = ahead_.find({sql, params}); kept != ahead_.end()) {
            Result answer = std::move(kept->second);
            ahead_.erase(kept);
            return answer;
        }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::optional<QByteArray>& p : params) values.push_back(p ? p->constData() : nullptr);
    aboutToSend();
    // No types: the server infers each parameter's from the statement.
    if (!PQsendQueryParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0))
        fail(nullptr);
    return result();
}

Result Connection::result() {
    // The first failure counts; the statement's result is the last one.
    Result last, failed;
    while (PGresult* r = nextResult()) {
        Result one(r);
        if (!succeeded(one.get()) && !failed.get()) failed = std::move(one);
        else last = std::move(one);
        // COPY hands the connection over to the caller.
        if (PQresultStatus(last.get()) == PGRES_COPY_IN || PQresultStatus(last.get()) == PGRES_COPY_OUT) break;
    }
    if (failed.get()) fail(failed.get());
    if (!last.get()) fail(nullptr);
    return last;
}

Result Connection::execScript(const QByteArray& sql) {
    aboutToSend();
    if (!PQsendQuery(conn_, sql.constData())) fail(nullptr);
    Result failed, last;
    while (PGresult* r = nextResult()) {
        Result one(r);
        if (!succeeded(one.get()) && !failed.get()) failed = std::move(one);
        else last = std::move(one);
    }
    if (failed.get()) fail(failed.get());
    if (!last.get()) fail(nullptr);
    return last;
}

void Connection::sendPipeline(const std::function<bool()>& send) {
    aboutToSend();
    if (!PQenterPipelineMode(conn_)) fail(nullptr);
    if (!send() || !PQpipelineSync(conn_)) {
        // A server that ended the session said why before it went: that is
        // the failure, not the closing that a long send ran into.
        Result said;
        while (PGresult* r = PQgetResult(conn_)) {
            Result one(r);
            if (!said.get() && PQresultErrorField(r, PG_DIAG_SQLSTATE)) said = std::move(one);
        }
        if (!PQexitPipelineMode(conn_)) ::shutdown(PQsocket(conn_), SHUT_RDWR);
        fail(said.get());
    }
}

std::vector<Result> Connection::pipelined(const std::function<bool()>& send, int requests) {
    // The requests go out together at the sync and are answered together.
    sendPipeline(send);
    std::vector<Result> answers(size_t(std::max(requests, 0)));
    bool synced = false;
    try {
        for (Result& answer : answers)
            while (PGresult* r = nextResult()) {
                Result one(r);
                if (!answer.get() || succeeded(answer.get())) answer = std::move(one);
            }
        while (!synced) {
            PGresult* r = nextResult();
            if (!r) break;
            synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
        }
    } catch (...) {
        // Given up: what is left of the answer is read off, or the
        // connection goes, so that no later statement meets it.
        while (PGresult* r = nextResultQuietly()) PQclear(r);
        if (!PQexitPipelineMode(conn_)) ::shutdown(PQsocket(conn_), SHUT_RDWR);
        throw;
    }
    if (synced) PQclear(nextResult());  // the end of the pipeline's results
    if (!PQexitPipelineMode(conn_) && ok()) ::shutdown(PQsocket(conn_), SHUT_RDWR);
    return answers;
}

Result Connection::prepareDescribed(const QByteArray& name, const QByteArray& sql) {
    std::vector<Result> answers = pipelined(
        [&] {
            return PQsendPrepare(conn_, name.constData(), sql.constData(), 0, nullptr) &&
                   PQsendDescribePrepared(conn_, name.constData());
        },
        2);
    for (const Result& a : answers)
        if (!succeeded(a.get())) fail(a.get());
    return std::move(answers[1]);
}

void Connection::askAhead(const std::vector<Statement>& statements) {
    std::vector<std::vector<const char*>> values(statements.size());
    std::vector<Result> answers = pipelined(
        [&] {
            for (size_t i = 0; i < statements.size(); ++i) {
                for (const std::optional<QByteArray>& p : statements[i].params)
                    values[i].push_back(p ? p->constData() : nullptr);
                if (!PQsendQueryParams(conn_, statements[i].sql.constData(), int(values[i].size()), nullptr,
                                       values[i].data(), nullptr, nullptr, 0))
                    return false;
            }
            return true;
        },
        int(statements.size()));
    // When one failed, those after it did not run: each is asked again when
    // it comes, and fails or runs then on its own.
    for (const Result& a : answers)
        if (!succeeded(a.get())) return;
    for (size_t i = 0; i < statements.size(); ++i)
        ahead_[{statements[i].sql, statements[i].params}] = std::move(answers[i]);
}

bool Connection::stillThere() {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
    if (PQisBusy(conn_)) return true;
    // Nothing to read is the usual case. A server that ended the session
    // sent its last words and then closed: read both, without waiting.
    for (int i = 0; i < 8; ++i) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        if (!PQconsumeInput(conn_)) return false;
        PQisBusy(conn_);  // takes in what was read
    }
    // Its last words may come a moment before the socket closes.
    return PQstatus(conn_) == CONNECTION_OK && !endedByServer_;
}

void Connection::refuseWhileWaiting() const {
    // Whatever runs while a wait keeps the windows alive (a timer, a paint)
    // must not touch the connection that is waiting.
    if (waiting_) throw EDatabaseError(QStringLiteral("正在等待数据库服务器的应答，请等它结束后再做这一步"));
}

void Connection::aboutToSend() {
    refuseWhileWaiting();
    // The server signals a cancel more than once (the process and its
    // group): a signal still on its way would cancel what is sent next. It
    // has arrived once the request is answered, which takes a moment.
    if (const std::shared_ptr<std::atomic<bool>> sent = std::exchange(cancelSent_, nullptr)) {
        SocketWait wait(kCancelGrace, false);
        while (!*sent && wait.pause(serverwait::Millis(10))) {}
    }
    gaveUp_ = serverwait::GaveUp::No;
    sent_ = true;
    ++exchanges_;
}

void Connection::answerAwaited() {
    if (!sent_) return;
    sent_ = false;
    ++roundTrips_;
}

namespace {
// The connection is waiting for the server for this scope; a wait cannot
// begin inside another on the same connection.
class Waiting {
public:
    Waiting(const Connection& c, bool& flag) : flag_(flag) {
        c.refuseWhileWaiting();
        flag_ = true;
    }
    ~Waiting() { flag_ = false; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    bool& flag_;
};
}  // namespace

bool Connection::awaitResult() {
    const Waiting waiting(*this, waiting_);
    answerAwaited();
    std::optional<serverwait::Deadline> within;
    std::optional<SocketWait> wait, grace;
    for (;;) {
        const int flushed = PQflush(conn_);
        if (flushed < 0) return true;  // the failure is the next result
        if (flushed == 0 && !PQisBusy(conn_)) return true;
        if (!wait) {
            // The limit is the whole wait's, the cancel included: the
            // answer is waited for until a little before it, so that the
            // server has the rest to answer the cancel request; a server
            // that does not is dropped at the limit.
            // What a reserve keeps comes off the end.
            const serverwait::TimePoint start = serverwait::now();
            waitEnd_ = start + waitLimit_;
            if (const auto outer = serverwait::deadline()) waitEnd_ = std::min(waitEnd_, *outer);
            const serverwait::TimePoint end = waitEnd_ - serverwait::reserved();
            within.emplace(end);
            const auto span = std::chrono::duration_cast<serverwait::Millis>(end - start);
            wait.emplace(span - std::min(kCancelGrace, span / 5));
        }
        SocketWait& current = grace ? *grace : *wait;
        if (current.slice(PQsocket(conn_), flushed == 1)) {
            if (!PQconsumeInput(conn_)) return true;
            continue;
        }
        if (grace) {
            // No answer even to the cancel: what the server did is unknown
            // and the connection is of no further use.
            ::shutdown(PQsocket(conn_), SHUT_RDWR);
            PQconsumeInput(conn_);
            return false;
        }
        gaveUp_ = wait->gaveUp();
        cancelSent_ = cancelInBackground(conn_);
        // The user has been answered: the grace is not theirs to cut short.
        grace.emplace(kCancelGrace, false);
    }
}

int Connection::copyRow(char** row) {
    for (;;) {
        const int n = PQgetCopyData(conn_, row, 1);
        if (n != 0) return n;
        awaitInput();
    }
}

void Connection::awaitInput() {
    const Waiting waiting(*this, waiting_);
    answerAwaited();
    SocketWait wait(waitLimit_);
    for (;;) {
        if (!wait.slice(PQsocket(conn_), false)) {
            // Rows of a copy cannot be cancelled half-way: the connection goes.
            gaveUp_ = wait.gaveUp();
            ::shutdown(PQsocket(conn_), SHUT_RDWR);
            PQconsumeInput(conn_);
            throwGaveUp();
        }
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (::poll(&p, 1, 0) != 0) {
            PQconsumeInput(conn_);
            return;
        }
    }
}

PGresult* Connection::nextResult() {
    if (!awaitResult()) throwGaveUp();
    return takeResult();
}

PGresult* Connection::takeResult() {
    PGresult* r = PQgetResult(conn_);
    if (!r && requestsLeft_ > 0 && --requestsLeft_ == 0) endPipeline();
    if (!r) answered();
    return r;
}

void Connection::endPipeline() {
    // The sync's own result comes last; then the exchange is over.
    while (awaitResult()) {
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (synced) {
            PQclear(PQgetResult(conn_));
            break;
        }
    }
    if (!PQexitPipelineMode(conn_) && ok()) ::shutdown(PQsocket(conn_), SHUT_RDWR);
}

std::vector<Result> Connection::sendAfter(int before, const std::function<bool()>& send) {
    sendPipeline(send);
    // The request's own end is followed by the sync's, read with it.
    requestsLeft_ = before + 1;
    std::vector<Result> answers(size_t(std::max(before, 0)));
    try {
        for (Result& answer : answers)
            while (PGresult* r = nextResult()) {
                Result one(r);
                if (!answer.get() || succeeded(answer.get())) answer = std::move(one);
            }
        for (const Result& a : answers)
            if (!succeeded(a.get())) {
                // The request did not run: its end and the sync are read off.
                while (PGresult* r = nextResult()) PQclear(r);
                fail(a.get());
            }
    } catch (...) {
        if (requestsLeft_ > 0) {
            requestsLeft_ = 0;
            while (PGresult* r = nextResultQuietly()) PQclear(r);
            if (!PQexitPipelineMode(conn_)) ::shutdown(PQsocket(conn_), SHUT_RDWR);
        }
        throw;
    }
    return answers;
}

void Connection::answered() {
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE) heardAtRest_ = exchanges_;
}

PGresult* Connection::nextResultQuietly() noexcept {
    // Left alone while a wait further up owns the connection.
    if (waiting_) return nullptr;
    try {
        if (!awaitResult()) return nullptr;
    } catch (...) {
        ::shutdown(PQsocket(conn_), SHUT_RDWR);
        PQconsumeInput(conn_);
        return nullptr;
    }
    try {
        return takeResult();
    } catch (...) {
        ::shutdown(PQsocket(conn_), SHUT_RDWR);
        PQconsumeInput(conn_);
        return nullptr;
    }
}

void Connection::throwGaveUp() const { throw EConnectionLost(gaveUpText(gaveUp_, waitLimit_)); }

QString gaveUpText(serverwait::GaveUp why, serverwait::Millis limit) {
    if (why == serverwait::GaveUp::ByUser)
        return QStringLiteral("已取消等待数据库服务器，这一步没有完成，修改没有保存");
    // Said by the limit, which holds the cancel too: the statement was
    // given up a little before it.
    return "数据库服务器没有应答（等待时限 " + QString::number(limit.count() / 1000) +
           " 秒），已放弃等待，这一步没有完成，修改没有保存。请检查网络和服务器；下一步操作时程序会重新连接";
}

void Connection::fail(const PGresult* failed, const QString& context) const {
    // A statement cancelled because the wait for it was given up, or a
    // connection dropped for it: said as that, not as the server's words.
    if (gaveUp_ != serverwait::GaveUp::No) {
        const char* state = failed ? PQresultErrorField(failed, PG_DIAG_SQLSTATE) : nullptr;
        if (!ok() || (state && qstrcmp(state, "57014") == 0)) {
            const QString text = gaveUpText(gaveUp_, waitLimit_);
            throw EConnectionLost(context.isEmpty() ? text : context + "：" + text);
        }
    }
    if (!ok()) throw EConnectionLost(statementErrorText(conn_, failed, context));
    throw EDatabaseError(statementErrorText(conn_, failed, context));
}

}  // namespace pg
