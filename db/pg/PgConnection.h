#pragma once
// One connection to a PostgreSQL server through libpq, and the results it
// returns. Every failure becomes an EDatabaseError with a Chinese text and
// the server's own text after it; no message ever shows a password.
#include "db/store/ServerWait.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;
using PGconn = pg_conn;
using PGresult = pg_result;

namespace pg {

// A result of one statement; owns the PGresult.
class Result {
public:
    Result() = default;
    explicit Result(PGresult* r);
    PGresult* get() const { return r_.get(); }
    PGresult* release() { return r_.release(); }
    int rows() const;
    int columns() const;
    bool isNull(int row, int col) const;
    const char* value(int row, int col) const;  // text format, NUL-terminated
    int length(int row, int col) const;
    QString text(int row, int col) const;  // UTF-8 text of the cell; empty for NULL
    QString columnName(int col) const;
    unsigned columnType(int col) const;  // the type's Oid
    qint64 rowsAffected() const;         // of an INSERT, UPDATE or DELETE
    // Whether the statement ran (with rows or without).
    bool ok() const;
    // One row of a statement sent in single-row mode.
    bool singleRow() const;
    // The SQLSTATE of a failure; empty when there is none.
    QByteArray sqlState() const;
    // The command tag ("COMMIT", "ROLLBACK", "INSERT 0 1", ...); empty for none.
    QByteArray commandStatus() const;

private:
    struct Clear {
        void operator()(PGresult* r) const;
    };
    std::unique_ptr<PGresult, Clear> r_;
};

using Params = std::vector<std::optional<QByteArray>>;  // text values; nullopt is NULL

struct Statement {
    QByteArray sql;
    Params params;
};

class Connection {
public:
    // Connects to `uri` (a postgresql:// URI or key=value settings) with
    // client_encoding UTF8, DateStyle ISO, float texts that read back exactly
    // and the time zone UTC, which never shifts a time: the date-time columns
    // hold no zone. Throws on failure.
    // Unless the URI says otherwise the attempt gives up after
    // kConnectTimeoutSeconds, and TCP keepalives notice a peer that vanished.
    // `waitLimit`: how long any later wait for an answer may last.
    // `askedAhead`: statements of the caller's, asked ahead (see askAhead)
    // in the exchange that makes those settings.
    explicit Connection(const QString& uri, serverwait::Millis waitLimit = kDefaultWaitLimit,
                        const std::vector<Statement>& askedAhead = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    static constexpr int kConnectTimeoutSeconds = 10;
    static constexpr serverwait::Millis kDefaultWaitLimit{serverwait::kDefaultLimitSeconds * 1000};
    // The most of a wait's limit kept for the server to answer a cancel.
    static constexpr serverwait::Millis kCancelGrace{3000};

    PGconn* get() const { return conn_; }
    // Whether the connection still works (false once the server went away).
    bool ok() const;
    // Like ok(), after reading whatever the server sent meanwhile without
    // waiting: a server that restarted or closed the connection is noticed
    // here, before a command sends anything on it.
    bool stillThere();
    int backendPid() const;
    // Whether the server holds a transaction open on it (failed or not).
    bool transactionOpen() const;
    // Whether it is at rest: no transaction open, no statement running.
    bool idle() const;
    // The URI as it may be shown: any password is left out.
    const QString& shownUri() const { return shownUri_; }

    // Runs one statement with text parameters ($1, $2, ...). Throws on failure.
    Result exec(const QByteArray& sql, const Params& params = {});
    // Runs several statements separated by semicolons, without parameters,
    // and returns the last one's result.
    Result execScript(const QByteArray& sql);
    // Prepares `sql` as statement `name` and returns its description, in
    // one exchange. Throws on failure.
    Result prepareDescribed(const QByteArray& name, const QByteArray& sql);
    // Sends the requests `send` queues (false: it could not), `before` of
    // them and then one more, in one exchange, and returns the answers to
    // the `before` once they came (throwing the first failure, when the last
    // request did not run); the last one's results follow with nextResult,
    // and their end is the exchange's.
    std::vector<Result> sendAfter(int before, const std::function<bool()>& send);
    // Sends `statements` in one exchange and, when all of them succeeded,
    // keeps their answers: the next exec of one of them, with the same
    // parameters, takes its answer instead of asking again. For a series of
    // statements that do not depend on each other's answers;
    // forgetAnswersAhead drops what is left.
    void askAhead(const std::vector<Statement>& statements);
    // Sends in pipeline mode the `requests` that `send` queues (false: it
    // could not), with a sync, in one exchange, and returns each one's
    // answer: its first failure, else its last result (a request after a
    // failure did not run: PGRES_PIPELINE_ABORTED).
    std::vector<Result> pipelined(const std::function<bool()>& send, int requests);
    // For pipelined's `send`: queues `sql`, without parameters; false when
    // it could not be.
    bool queueText(const char* sql);
    void forgetAnswersAhead() { ahead_.clear(); }

    // For statements sent with libpq's PQsend* functions: call before the
    // send (it refuses one while another wait is going on), then take the
    // results with nextResult until it returns null. nextResult waits as
    // SocketWait does and throws when the wait is given up; the quiet one,
    // for a destructor, never throws: it drops the connection instead, and
    // reads nothing while another wait on it is going on.
    void aboutToSend();
    // Throws while a wait on this connection is going on further up.
    void refuseWhileWaiting() const;
    PGresult* nextResult();
    PGresult* nextResultQuietly() noexcept;
    // The result of the statement just sent, all of it taken; throws its
    // first failure.
    Result result();
    // The next row of a COPY TO STDOUT, waited for the same way: its length
    // (the row to be freed with PQfreemem), -1 at the end, -2 on a failure.
    int copyRow(char** row);
    // How the last statement's wait ended: not given up, or by whom.
    serverwait::GaveUp gaveUp() const { return gaveUp_; }
    serverwait::Millis waitLimit() const { return waitLimit_; }
    // Where the limit of the last wait for an answer lay.
    serverwait::TimePoint waitEnd() const { return waitEnd_; }
    // How many times so far this connection sent something and then waited
    // for the server's answer, the making of the connection included: what
    // a distant server makes every command pay, however many results each
    // answer brings.
    quint64 roundTrips() const { return roundTrips_; }
    // Exchanges begun so far (every send counts one), and whether the whole
    // answer to one begun after the first `exchanges` came with no
    // transaction open: the server sends the change notices it holds before
    // it says it is ready, so such an answer brought every notice of a
    // commit made before that exchange began.
    quint64 exchanges() const { return exchanges_; }
    bool heardAtRestSince(quint64 exchanges) const { return heardAtRest_ > exchanges; }
    // Throws the error of `failed` (or of the connection when null), with
    // `context` leading the text when given.
    [[noreturn]] void fail(const PGresult* failed, const QString& context = {}) const;

private:
    // Waits until a result can be taken without blocking; false when the
    // wait was given up (the statement cancelled or the connection dropped).
    bool awaitResult();
    // Waits until more of a copy's rows have come.
    void awaitInput();
    [[noreturn]] void throwGaveUp() const;
    // A wait for an answer begins: the first after a send is a round trip.
    void answerAwaited();
    // The whole answer to the last exchange has come.
    void answered();
    // The next result, when one can be taken without waiting; a pipeline
    // whose last request ended is closed.
    PGresult* takeResult();
    void endPipeline();
    // Enters pipeline mode and sends what `send` queues, then the sync; a
    // failure leaves pipeline mode (or the connection) and throws.
    void sendPipeline(const std::function<bool()>& send);

    PGconn* conn_ = nullptr;
    QString shownUri_;
    serverwait::Millis waitLimit_;
    serverwait::GaveUp gaveUp_ = serverwait::GaveUp::No;
    // Turns true once the last cancel request was delivered; null: none.
    std::shared_ptr<std::atomic<bool>> cancelSent_;
    serverwait::TimePoint waitEnd_{};
    bool waiting_ = false;
    bool sent_ = false;  // something sent whose answer has not been waited for yet
    quint64 roundTrips_ = 0;
    quint64 exchanges_ = 0;
    quint64 heardAtRest_ = 0;                                // the last exchange answered whole outside a transaction
    bool endedByServer_ = false;                             // its session's last words came (FATAL)
    std::map<std::pair<QByteArray, Params>, Result> ahead_;  // answers asked for ahead
    int requestsLeft_ = 0;  // of a pipeline sent with sendAfter whose results are being read
};

// The text of a wait on the server given up `why`, after `limit`.
QString gaveUpText(serverwait::GaveUp why, serverwait::Millis limit);

// `uri` with any password taken out ("postgresql://user@host/db", "password=…" dropped).
QString withoutPassword(const QString& uri);

}  // namespace pg
