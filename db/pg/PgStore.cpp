#include "db/pg/PgStore.h"

#include "core/Errors.h"
#include "db/store/LockWait.h"
#include "db/pg/PgCursor.h"
#include "db/pg/PgNotices.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgWait.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

std::map<QString, std::weak_ptr<PgStore>>& pool() {
    static std::map<QString, std::weak_ptr<PgStore>> p;
    return p;
}

}  // namespace

std::shared_ptr<PgStore> PgStore::open(const QString& uri, serverwait::Millis waitLimit) {
    if (auto it = pool().find(uri); it != pool().end())
        if (auto h = it->second.lock()) return h;
    Connected made = connect(uri, waitLimit);
    std::shared_ptr<PgStore> h(new PgStore(std::move(made.conn), uri, waitLimit));
    h->madeNow(made);
    pool()[uri] = h;
    return h;
}

PgStore::Connected PgStore::connect(const QString& uri, serverwait::Millis waitLimit) {
    const int lockTimeout = lockWaitNow();
    const QByteArray listen = "LISTEN jxc_changed";
    const QByteArray lockWait = "SET lock_timeout = " + QByteArray::number(lockTimeout);
    const QByteArray snapshot = "SELECT pg_current_snapshot()::text";
    // All in the exchange that makes the connection's settings: another
    // till's commits are announced by the tables' triggers, from the end of
    // this transaction on, so the change log is followed from a moment
    // after it; then the questions of the store check.
    std::vector<pg::Statement> ahead{{"BEGIN", {}}, {listen, {}}, {"COMMIT", {}}, {lockWait, {}}, {snapshot, {}}};
    const std::vector<pg::Statement> questions = pg::connectQuestions();
    ahead.insert(ahead.end(), questions.begin(), questions.end());
    Connected made{std::make_unique<pg::Connection>(uri, waitLimit, ahead), lockTimeout, {}, {}};
    pg::Connection& c = *made.conn;
    // Each taken from its answer there, or run now when one failed there.
    c.exec(listen);
    c.exec(lockWait);
    made.snapshot = c.exec(snapshot).value(0, 0);
    // A till never works on a database that the store check refuses: one
    // whose columns changed kind would take figures it cannot hold.
    const QString fault = pg::connectFault(c);
    if (fault.isEmpty()) made.missingRights = pg::missingRights(c);
    c.forgetAnswersAhead();
    if (!fault.isEmpty()) throw EDatabaseError(fault);
    return made;
}

void PgStore::madeNow(const Connected& made) {
    missingRights_ = made.missingRights;
    session_.lockTimeoutIs(made.lockTimeout);
    changeLog_.followFrom(session_.serial(), made.snapshot);
    // Every exchange on a connection made in this stretch of a command
    // began after the stretch did.
    if (const unsigned long long stretch = lockwait::commandStretch(); stretch != 0)
        stretch_ = {stretch, session_.serial(), 0};
}

// The base is made first, while `conn` is still there to name the store.
PgStore::PgStore(std::unique_ptr<pg::Connection> conn, QString uri, serverwait::Millis waitLimit)
    : Store(conn->shownUri()), session_(std::move(conn)), uri_(std::move(uri)), waitLimit_(waitLimit) {}

PgStore::~PgStore() = default;

void PgStore::reconnect() {
    logAhead_.clear();  // what it would have told is unknown now anyway
    Connected made = connect(uri_, waitLimit_);
    session_.reset(std::move(made.conn));
    transaction_.connectionMadeAgain();
    madeNow(made);
    // What other tills wrote meanwhile went unannounced.
    versions_.unknownChange();
}

void PgStore::beginCommand() {
    if (!connection().stillThere()) reconnect();
    session_.takeNotices();
}

bool PgStore::reconnectedAfterBreak() {
    if (connection().ok() || connection().gaveUp() != serverwait::GaveUp::No) return false;
    reconnect();
    return true;
}

void PgStore::beforeStatement() {
    connection().refuseWhileWaiting();
    refuseWhenRolledBack();
    session_.putResultAside();
    // Writes kept to go later go first, on their own: what follows may
    // rest on them.
    if (!kept_.empty()) kept_.send(false, versions_);
    // Inside a transaction a lost connection has lost the transaction too:
    // its statements fail, and the command rolls back whole. Before the
    // transaction's first statement nothing of it was sent yet.
    if (transaction_.commandBeginsAtStatement()) beginCommand();
    // Only a read outside a transaction takes the change log's read with it.
    const bool withBegin = transaction_.beginGoesWithStatement();
    if (withBegin) readLogNow();
    stretchSeen();
    // Else the lock wait goes with BEGIN.
    if (!withBegin) applyLockWait();
}

std::shared_ptr<pg::ResultStream> PgStore::send(const QString& statement, pg::Prepared& p, const pg::Params& values,
                                                const std::function<void(qint64)>& written) {
    if (!transaction_.beginGoesWithStatement() && !logAhead_.isEmpty()) {
        // The change log's read goes in the same exchange, ahead of this one.
        // An empty request goes first: libpq leaves the single-row mode of
        // the statement before on for the first request of a pipeline, and
        // the log's rows must come whole.
        const std::vector<QByteArray> ahead{QByteArray(""), std::exchange(logAhead_, {})};
        std::vector<pg::Result> answers;
        try {
            std::shared_ptr<pg::ResultStream> stream = session_.send(p, values, written, ahead, &answers);
            changeLog_.logRead(answers.at(1), versions_);
            return stream;
        } catch (const EDatabaseError&) {
            changeLog_.logNotRead(versions_);
            throw;
        }
    }
    if (!transaction_.beginGoesWithStatement()) return session_.send(p, values, written);
    // BEGIN goes in the exchange of the transaction's first statement.
    const auto withBegin = [&] {
        std::vector<pg::Result> answers;
        std::shared_ptr<pg::ResultStream> stream = session_.send(p, values, written, beginStatements(), &answers);
        begun(answers.back());
        return stream;
    };
    try {
        return withBegin();
    } catch (const EDatabaseError&) {
        // A transaction left open by what failed is rolled back by the command.
        if (connection().transactionOpen()) transaction_.begun({}, session_.serial());
        // Broken just now, with nothing of the transaction done: once more,
        // on a connection made again, which has the statement to prepare.
        if (!transaction_.beginGoesWithStatement() || !reconnectedAfterBreak()) throw;
        p = statementFor(statement);
        return withBegin();
    }
}

pg::Prepared PgStore::statementFor(const QString& statement) {
    connection().refuseWhileWaiting();
    if (const pg::Prepared* p = session_.preparedFor(statement)) return *p;
    return session_.unprepared(statement);
}

void PgStore::describe(pg::Prepared& p) {
    connection().refuseWhileWaiting();
    if (const pg::Prepared* kept = session_.preparedFor(p.statement)) {
        p = *kept;
        return;
    }
    beforeStatement();
    session_.describe(p);
}

std::unique_ptr<Cursor> PgStore::prepare(const QString& statement) {
    return std::make_unique<PgCursor>(shared_from_this(), statement);
}

Store::KeysRead PgStore::readOfKeys(const QString& table, const std::vector<qint64>& keys) const {
    QString quoted = table;
    quoted.replace('"', QStringLiteral("\"\""));
    // The keys as one array value: the statement stays the same, prepared
    // once, however many keys it is asked for.
    QByteArray list = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) list += ',';
        list += QByteArray::number(keys[i]);
    }
    list += '}';
    return {"SELECT rowid, * FROM \"" + quoted + "\" WHERE rowid = ANY(CAST(?1 AS bigint[]))", list};
}

void PgStore::exec(const char* sql) {
    beforeStatement();
    readLogNow();
    if (transaction_.beginGoesWithStatement()) {
        try {
            sendBegin();
        } catch (const EDatabaseError&) {
            // Broken just now, with nothing of the transaction sent yet: once more.
            if (!reconnectedAfterBreak()) throw;
            sendBegin();
        }
    }
    connection().exec(sql);
}

int PgStore::lockWaitNow() {
    // A command waits the whole time once; after that every wait fails at once.
    return lockwait::spent() ? 1 : lockwait::timeoutMs();
}

void PgStore::applyLockWait() { session_.setLockTimeout(lockWaitNow()); }

void PgStore::rowWritten(const QString& table, qint64 key) { versions_.rowWritten(table, key); }

void PgStore::refuseWhenRolledBack() const {
    // A transaction the server rolled back at a refused write takes nothing
    // more, and commits nothing.
    if (transaction_.refusesStatements()) throw EDatabaseError(QStringLiteral("服务器已撤销本次操作，修改没有保存"));
}

bool PgStore::maySendLater() const {
    return !kept_.callingBack() && transaction_.maySendLater(session_.serial(), session_.connection().ok());
}

void PgStore::sendLater(const QString& statement, const pg::Params& values, std::function<void(qint64 key)> written,
                        const std::function<void()>& refused) {
    kept_.keep(statement, values, std::move(written), refused);
    noteWrite();
}

void PgStore::sendKeptWrites() {
    connection().refuseWhileWaiting();
    refuseWhenRolledBack();
    session_.putResultAside();
    if (!kept_.empty()) kept_.send(false, versions_);
}

void PgStore::noteWrite() {
    if (inTransaction()) transaction_.noteWrite();
    else countCommittedWrite();
}

void PgStore::beginTransaction() {
    session_.putResultAside();
    // The transaction is the command: it begins here, not at a statement
    // inside it, and a connection lost since the last command is made again
    // here. BEGIN itself goes with the transaction's first statement.
    beginCommand();
    transaction_.begin();
}

std::vector<QByteArray> PgStore::beginStatements() const {
    // The lock wait this command has left, the transaction, and its id, so
    // that a connection lost during COMMIT can still learn whether the
    // server committed it (the id is there before COMMIT is sent). The
    // transactions of this program are there to write.
    std::vector<QByteArray> statements;
    if (QByteArray lockWait = session_.lockTimeoutStatement(lockWaitNow()); !lockWait.isEmpty())
        statements.push_back(lockWait);
    statements.push_back("BEGIN");
    statements.push_back("SELECT pg_current_xact_id()");
    return statements;
}

void PgStore::begun(const pg::Result& xid) {
    session_.lockTimeoutIs(lockWaitNow());
    transaction_.begun(xid.value(0, 0), session_.serial());
}

void PgStore::sendBegin() {
    // For a statement that cannot carry them: in an exchange of their own.
    QByteArray script;
    for (const QByteArray& s : beginStatements()) script += (script.isEmpty() ? "" : "; ") + s;
    begun(connection().execScript(script));
}

void PgStore::commitTransaction() {
    session_.putResultAside();
    // Nothing of it was sent: there is nothing to commit.
    if (transaction_.beginGoesWithStatement()) {
        transaction_.committed();
        return;
    }
    refuseWhenRolledBack();
    // A transaction that wrote is known by its id, taken at its BEGIN, so
    // that a connection lost during COMMIT can still learn whether the
    // server committed it.
    const QByteArray xid = transaction_.wrote() ? transaction_.xid() : QByteArray();
    transaction_.commitStarted();
    const int backend = connection().backendPid();
    const serverwait::TimePoint start = serverwait::now();
    try {
        // The step keeps to its limit, the question what became of it
        // included: each wait for the COMMIT's answer leaves room for it.
        const serverwait::Reserve toAsk(xid.isEmpty() ? serverwait::Millis(0)
                                                      : std::min(kOutcomeReserve, waitLimit_ / 3));
        const pg::Result r = kept_.empty() ? connection().exec("COMMIT") : kept_.send(true, versions_);
        // A transaction the server had already aborted answers COMMIT with ROLLBACK.
        if (r.commandStatus() == "ROLLBACK")
            throw EDatabaseError(QStringLiteral("服务器没有提交本次操作，所有改动都已撤销"));
    } catch (const EDatabaseError&) {
        if (xid.isEmpty() || connection().ok()) throw;
        // By the limit of the last wait for its answer (or of the COMMIT
        // itself, when it broke before any wait).
        const serverwait::Deadline step(std::max(connection().waitEnd(), start + waitLimit_));
        switch (commitOutcome(xid, backend)) {
            case CommitOutcome::Committed:
                break;
            case CommitOutcome::Aborted:
                throw;
            case CommitOutcome::Unknown:
                throw EConnectionLost(QStringLiteral(
                    "提交这一步时与数据库服务器的连接中断了，无法确定修改是否已经保存。请先按“刷新”查看，"
                    "确认没有保存后再做一次，以免重复"));
        }
    }
    if (transaction_.wrote()) countCommittedWrite();
    transaction_.committed();
}

PgStore::CommitOutcome PgStore::commitOutcome(const QByteArray& xid, int backend) {
    try {
        // All of it within what is left of the limit of the COMMIT's wait
        // (the caller's deadline): a server out of reach till then leaves
        // it unknown.
        reconnect();
        pg::Connection& c = connection();
        // The answer is due at once; a session still ending gets moments.
        pg::SocketWait patience(std::min(waitLimit_, kOutcomeReserve));
        bool stopped = false;
        for (;;) {
            const pg::Result r = c.exec("SELECT pg_xact_status($1::xid8)", {xid});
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
                    c.exec(
                        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = $1 "
                        "AND backend_xid = (($2::xid8)::text::numeric % 4294967296)::text::xid",
                        {QByteArray::number(backend), xid});
                } catch (const EDatabaseError&) {
                    if (!c.ok()) return CommitOutcome::Unknown;
                }
            }
            if (!patience.pause(serverwait::Millis(50))) return CommitOutcome::Unknown;
        }
    } catch (const EDatabaseError&) {
        return CommitOutcome::Unknown;
    }
}

void PgStore::rollbackTransaction() {
    kept_.drop();  // never sent
    const pg::TransactionState was = transaction_;
    transaction_.rolledBack();
    if (was.beginGoesWithStatement()) {
        // Nothing of it was sent, unless its first statement, sent again
        // with BEGIN on a connection made anew, failed there: the server then
        // holds the transaction, and every later read would fail in it.
        try {
            if (connection().ok() && connection().transactionOpen()) {
                session_.putResultAside();
                connection().exec("ROLLBACK");
            }
        } catch (const EDatabaseError&) {
            // Then the connection is not fit to use; the next command makes it again.
        }
        return;
    }
    session_.lockTimeoutUndone();
    try {
        session_.putResultAside();
        // Nothing to undo on a broken connection, nor on one made since the
        // transaction began (to learn the fate of its COMMIT): the server
        // rolled it back with the connection it was on.
        if (was.mustSendRollback(session_.serial(), connection().ok())) connection().exec("ROLLBACK");
    } catch (const EDatabaseError&) {
        // A rollback that fails leaves the server to roll back when the
        // connection ends; nothing of the transaction was committed.
    }
}

void PgStore::syncVersions() {
    // Inside a transaction the reads go to the server anyway; a result
    // still coming holds the connection. A later catch-up takes it in.
    if (inTransaction() || session_.resultComing()) return;
    beginCommand();
    readLogNow();
    // A commit announces itself before it returns to its till; a round trip
    // makes sure the notice has reached this connection too. It also tells a
    // connection that broke since, which is made again here. Within one
    // stretch of a command, any answer that came whole outside a
    // transaction since the stretch began did the same already.
    if (!heardSinceStretchBegan()) {
        try {
            // Where the log is followed, the round trip is its read, which
            // tells every commit made before it, announced or not.
            if (changeLog_.readsAll(session_)) {
                changeLog_.readAll(session_, versions_);
                return;
            }
            connection().execScript("");
        } catch (const EDatabaseError&) {
            if (!reconnectedAfterBreak()) throw;
            return;
        }
    }
    changeLog_.catchUp(session_, versions_);
}

void PgStore::syncHeardVersions() {
    if (inTransaction() || session_.resultComing()) return;
    beginCommand();
    readLogNow();
    changeLog_.catchUp(session_, versions_);
}

void PgStore::syncVersionsWithNextRead(bool unannounced) {
    if (inTransaction() || session_.resultComing() || !logAhead_.isEmpty()) return;
    beginCommand();
    logAhead_ = changeLog_.catchUpAhead(session_, versions_, unannounced);
}

void PgStore::readLogNow() {
    if (logAhead_.isEmpty()) return;
    logAhead_.clear();
    // The notice it was owed for was taken in already: read it as catchUp would.
    changeLog_.readOwed(session_, versions_);
}

bool PgStore::stretchSeen() {
    const quint64 stretch = lockwait::commandStretch();
    if (stretch == 0) return false;
    if (stretch != stretch_.stretch || session_.serial() != stretch_.connection) {
        stretch_ = {stretch, session_.serial(), connection().exchanges()};
        return false;
    }
    return true;
}

bool PgStore::heardSinceStretchBegan() {
    // Outside a command each catch-up asks the server; so does the first of
    // a stretch that sent nothing yet.
    if (!stretchSeen()) return false;
    return connection().heardAtRestSince(stretch_.exchanges);
}
