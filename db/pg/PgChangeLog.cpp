#include "db/pg/PgChangeLog.h"

#include "core/Errors.h"
#include "db/store/TableVersions.h"
#include "db/pg/PgSession.h"

#include <cstdlib>

namespace pg {

namespace {
// More changes by other tills than this since the last look make the tables
// unknown instead of followed row by row.
constexpr int kMostChangesFollowed = 50'000;
}  // namespace

void ChangeLog::catchUp(Session& session, TableVersions& versions) {
    const bool others = session.othersCommitted();
    if (session.serial() != followedOn_) {
        // A new connection: what was committed while there was none is not
        // known; the log is followed from now on.
        if (everFollowed_) versions.unknownChange();
        follow(session);
        return;
    }
    if (others) readSince(session, versions);
}

QByteArray ChangeLog::catchUpAhead(Session& session, TableVersions& versions, bool unannounced) {
    if (session.serial() != followedOn_ || seen_.isEmpty()) {
        catchUp(session, versions);
        return {};
    }
    if (!session.othersCommitted() && !unannounced) return {};
    // The snapshot is the server's own text (numbers, colons and commas).
    return "SELECT pg_current_snapshot()::text, NULL::text, NULL::bigint UNION ALL "
           "SELECT NULL, tbl, row_key FROM jxc_changes_since('" + seen_ + "'::pg_snapshot)";
}

bool ChangeLog::readsAll(const Session& session) const {
    return session.serial() == followedOn_ && !seen_.isEmpty();
}

void ChangeLog::readAll(Session& session, TableVersions& versions) {
    // What was announced so far is in what the log tells.
    session.othersCommitted();
    Connection& c = session.connection();
    try {
        logRead(c.exec("SELECT pg_current_snapshot()::text, NULL::text, NULL::bigint UNION ALL "
                       "SELECT NULL, tbl, row_key FROM jxc_changes_since($1::pg_snapshot)",
                       {seen_}),
                versions);
    } catch (const EDatabaseError&) {
        logNotRead(versions);
        if (!c.ok() || c.gaveUp() != serverwait::GaveUp::No) throw;
    }
}

void ChangeLog::logNotRead(TableVersions& versions) {
    versions.unknownChange();
    followedOn_ = 0;
}

void ChangeLog::followFrom(quint64 serial, const QByteArray& snapshot) {
    followedOn_ = serial;
    everFollowed_ = true;
    seen_ = snapshot;
}

void ChangeLog::follow(Session& session) {
    followedOn_ = session.serial();
    everFollowed_ = true;
    seen_.clear();
    try {
        seen_ = session.connection().exec("SELECT pg_current_snapshot()::text").value(0, 0);
    } catch (const EDatabaseError&) {
        // A wait given up ends the command; else the next statement says
        // what is wrong with the connection.
        followedOn_ = 0;
        if (session.connection().gaveUp() != serverwait::GaveUp::No) throw;
    }
}

void ChangeLog::readSince(Session& session, TableVersions& versions) {
    if (seen_.isEmpty()) {
        versions.unknownChange();
        return;
    }
    Connection& c = session.connection();
    try {
        logRead(c.exec("SELECT pg_current_snapshot()::text, NULL::text, NULL::bigint UNION ALL "
                       "SELECT NULL, tbl, row_key FROM jxc_changes_since($1::pg_snapshot)",
                       {seen_}),
                versions);
    } catch (const EDatabaseError&) {
        // The log could not be read: the tables are read whole, and the next
        // statement says what is wrong with the connection. A wait given up
        // ends the command.
        logNotRead(versions);
        if (c.gaveUp() != serverwait::GaveUp::No) throw;
    }
}

void ChangeLog::logRead(const Result& r, TableVersions& versions) {
    QByteArray now;
    bool pruned = false;
    for (int row = 0; row < r.rows(); ++row) {
        if (!r.isNull(row, 0)) now = r.value(row, 0);
        else if (r.isNull(row, 1)) pruned = true;
    }
    // Past what a row log holds well, a whole read is cheaper anyway.
    if (pruned || now.isEmpty() || r.rows() > kMostChangesFollowed) {
        versions.unknownChange();
    } else {
        for (int row = 0; row < r.rows(); ++row)
            if (r.isNull(row, 0)) versions.rowWritten(r.text(row, 1), std::atoll(r.value(row, 2)));
    }
    if (!now.isEmpty()) seen_ = now;
}

}  // namespace pg
