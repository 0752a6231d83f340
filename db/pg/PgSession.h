#pragma once
// One connection to the server and everything that lives and dies with it:
// the statements prepared on it, the lock wait as last set on it, the result
// still coming on it, and the other tills' change notices it has received.
// A new connection resets all of it in one place.
#include "db/pg/PgConnection.h"

#include <QStringList>

#include <map>
#include <memory>

namespace pg {

class ResultStream;

// A statement the server has prepared, with what it returns.
// A statement as it goes to the server, prepared there once its
// description is known.
struct Prepared {
    QString statement;  // as the engine wrote it
    QByteArray sql;     // as the server takes it
    QByteArray name;
    QStringList parameters;
    QString writtenTable;
    std::shared_ptr<void> description;  // the PGresult of its description
    quint64 generation = 0;             // of the prepared statements it belongs to
};

class Session {
public:
    explicit Session(std::unique_ptr<Connection> conn);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Connection& connection() const { return *conn_; }
    // Moves with every new connection.
    quint64 serial() const { return serial_; }
    // Moves whenever the server forgets every prepared statement.
    quint64 generation() const { return generation_; }
    // The round trips of every connection it has had, the one now included.
    quint64 roundTrips() const { return roundTripsBefore_ + conn_->roundTrips(); }
    // Goes on with `conn` in place of the connection it had.
    void reset(std::unique_ptr<Connection> conn);

    // The statement prepared for `statement` on this connection, if any.
    const Prepared* preparedFor(const QString& statement) const;
    // Prepares `statement` (the caller has got the connection ready for a
    // statement first).
    const Prepared& prepare(const QString& statement);
    // `statement` as it would be prepared, not yet sent: its first send
    // prepares it in the same exchange. Refuses one the server could not take.
    Prepared unprepared(const QString& statement);
    // Prepares `p` now, unless it is (the caller has got the connection
    // ready for a statement first).
    void describe(Prepared& p);

    // Sends prepared statement `p` with text `values` (nullopt is NULL); its
    // result is the one coming from now on. `written`: as ResultStream takes it.
    // `ahead`: statements sent before it in the same exchange, whose answers
    // go to `aheadAnswers` (see Connection::sendAfter). A statement not yet
    // prepared is prepared in that exchange too, and `p` gets its description.
    std::shared_ptr<ResultStream> send(Prepared& p, const std::vector<std::optional<QByteArray>>& values,
                                       std::function<void(qint64)> written, const std::vector<QByteArray>& ahead = {},
                                       std::vector<Result>* aheadAnswers = nullptr);
    // For a pipeline about to be sent: makes `p` ready to be queued, and
    // returns how many requests it will make (its preparing and description
    // first, when it is not prepared yet).
    int readyToQueue(Prepared& p);
    // Gives `p`, not prepared yet, a name of its own.
    void rename(Prepared& p) { p.name = "jxc" + QByteArray::number(++names_); }
    // Queues `p` run with `values` in the pipeline being sent; false when
    // it could not be.
    bool queue(const Prepared& p, const Params& values);
    // The answers to what queue queued of `p`, from `answers[at]` on: `p`
    // is kept as prepared when it was, and its run's answer is returned.
    Result& queued(Prepared& p, std::vector<Result>& answers, size_t& at);

    // Whether a sent statement's rows are still coming.
    bool resultComing() const;
    // Before another statement is sent: the rows still coming are read off
    // and kept by the stream they belong to.
    void putResultAside();

    // Sets the server's lock_timeout, unless it is that already.
    void setLockTimeout(int ms);
    // The statement that sets it to `ms`, to be sent with others; empty when
    // it is that already. The caller tells lockTimeoutIs once it ran.
    QByteArray lockTimeoutStatement(int ms) const;
    // The connection was made with this lock_timeout.
    void lockTimeoutIs(int ms) { lockTimeout_ = ms; }
    // A transaction rolled back has undone the SET made inside it.
    void lockTimeoutUndone() { lockTimeout_ = -1; }

    // Takes in the change notices received so far (no round trip).
    void takeNotices();
    // Whether, among them, another connection announced a commit since the
    // last call; the notices are taken in first.
    bool othersCommitted();

private:
    void forgetPrepared();
    // Makes room for one more prepared statement.
    void roomForOneMore();
    void keep(const Prepared& p, Result described);
    // Sends the run of prepared `p` with `values`.
    bool sendRun(const Prepared& p, const Params& values);

    std::unique_ptr<Connection> conn_;
    quint64 serial_ = 1;
    quint64 roundTripsBefore_ = 0;  // of the connections it had before
    quint64 generation_ = 1;
    quint64 names_ = 0;  // prepared statement names never repeat
    std::map<QString, Prepared> prepared_;
    std::weak_ptr<ResultStream> coming_;
    int lockTimeout_ = -1;  // as last set on the server
    bool othersCommitted_ = false;
};

}  // namespace pg
