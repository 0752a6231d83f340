#include "db/pg/PgKeptWrites.h"

#include "core/Errors.h"
#include "db/pg/PgNotices.h"
#include "db/pg/PgTransactionState.h"
#include "db/store/LockWait.h"
#include "db/store/TableVersions.h"

#include <QScopeGuard>

#include <cstdlib>
#include <set>
#include <utility>

namespace pg {

namespace {
// What a write of one row that changed none fails with on the server: so
// that the statements sent after it, the COMMIT among them, do not run.
constexpr char kNoRowWritten[] = "22012";  // division_by_zero
constexpr char kLockNotAvailable[] = "55P03";
constexpr int kLead = 1;  // the empty request ahead of the writes
}  // namespace

void KeptWrites::keep(const QString& statement, const Params& values, std::function<void(qint64 key)> written,
                      const std::function<void()>& refused) {
    // The check that one row was written is a statement of its own.
    const QString checked = statement + QStringLiteral("\x1f one row");
    Prepared p;
    if (statement.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)) {
        session_.connection().refuseWhileWaiting();
        if (const Prepared* kept = session_.preparedFor(statement)) p = *kept;
        else p = session_.unprepared(statement);
    } else if (const Prepared* kept = session_.preparedFor(checked)) {
        p = *kept;
    } else {
        p = session_.unprepared(statement);
        p.statement = checked;
        p.sql = "WITH jxc_one AS (" + p.sql + ") SELECT max(rowid), 1 / count(*) FROM jxc_one";
    }
    writes_.push_back({std::move(p), values, std::move(written), refused});
}

std::vector<Result> KeptWrites::exchange(std::vector<Write>& writes, bool commit) {
    // Making room for one more prepared statement drops them all: then
    // every write is prepared again.
    int requests = 0;
    for (quint64 generation = 0; generation != session_.generation();) {
        generation = session_.generation();
        requests = kLead + (commit ? 1 : 0);
        for (Write& w : writes) requests += session_.readyToQueue(w.p);
    }
    // One name is prepared once in an exchange.
    std::set<QByteArray> preparing;
    for (Write& w : writes)
        if (!w.p.description && !preparing.insert(w.p.name).second) session_.rename(w.p);
    Connection& c = session_.connection();
    return c.pipelined(
        [&] {
            // An empty request goes first: libpq leaves the single-row mode
            // of the statement run before on for the first request, whose
            // answer would then come row by row.
            if (!c.queueText("")) return false;
            for (const Write& w : writes)
                if (!session_.queue(w.p, w.values)) return false;
            return !commit || c.queueText("COMMIT");
        },
        requests);
}

void KeptWrites::refusedAt(const Write& w, const Result& run) {
    // The server ran nothing after it and holds the transaction as failed:
    // it is rolled back now, so the refusal can look at the row; nothing
    // more of the transaction may be sent after that.
    Connection& c = session_.connection();
    try {
        c.exec("ROLLBACK");
    } catch (const EDatabaseError&) {}
    const QByteArray state = run.sqlState();
    if (state == kLockNotAvailable) lockwait::ranOut();
    try {
        if (state == kNoRowWritten && w.refused) w.refused();
    } catch (...) {
        transaction_.refused();
        throw;
    }
    transaction_.refused();
    c.fail(run.get());
}

Result KeptWrites::send(bool commit, TableVersions& versions) {
    std::vector<Write> writes = std::exchange(writes_, {});
    std::vector<Result> answers;
    try {
        answers = exchange(writes, commit);
    } catch (...) {
        // The writes may never have reached the server: the transaction
        // may not commit without them.
        transaction_.lost();
        throw;
    }
    std::vector<qint64> keys;
    std::vector<const Result*> runs;  // each write's answer: the keys of the rows it wrote
    size_t at = kLead;
    for (Write& w : writes) {
        const Result& run = session_.queued(w.p, answers, at);
        if (!run.ok()) refusedAt(w, run);
        keys.push_back(run.rows() > 0 && !run.isNull(0, 0) ? std::atoll(run.value(0, 0)) : 0);
        runs.push_back(&run);
    }
    Result committed;
    if (commit) {
        committed = std::move(answers.back());
        if (!committed.ok()) session_.connection().fail(committed.get());
    }
    for (size_t i = 0; i < writes.size(); ++i)
        if (!writes[i].p.writtenTable.isEmpty())
            for (int row = 0; row < runs[i]->rows(); ++row)
                versions.rowWritten(writes[i].p.writtenTable, std::atoll(runs[i]->value(row, 0)));
    // What the windows make of the rows written cannot undo a write the
    // server took, nor send one of its own into the transaction now.
    callingBack_ = true;
    const auto calledBack = qScopeGuard([this] { callingBack_ = false; });
    for (size_t i = 0; i < writes.size(); ++i) {
        if (!writes[i].written) continue;
        try {
            writes[i].written(keys[i]);
        } catch (const EJxcError& e) {
            qCWarning(lcServer, "%s", qPrintable(e.message()));
        }
    }
    return committed;
}

}  // namespace pg
