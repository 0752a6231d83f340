#pragma once
// Other tills' commits, followed through the server's change log: every
// table's trigger notes the keys a transaction wrote (jxc_change) and
// announces the commit (NOTIFY jxc_changed). Rows read before are then
// brought up to date row by row instead of read whole again.
#include <QByteArray>

class TableVersions;

namespace pg {

class Session;
class Result;

class ChangeLog {
public:
    // Right after a round trip on `session`, so that every commit announced
    // before it has been heard: takes into `versions` the rows other
    // connections' commits wrote since the last look.
    void catchUp(Session& session, TableVersions& versions);
    // As catchUp, except that a read of the log is not made but returned:
    // the statement to send ahead of another in its exchange, whose answer
    // goes to logRead (or, when it never came, logNotRead). Empty when no
    // read of the log is owed; `unannounced`: owed even when no commit was
    // announced yet.
    QByteArray catchUpAhead(Session& session, TableVersions& versions, bool unannounced = false);
    void logRead(const Result& answer, TableVersions& versions);
    void logNotRead(TableVersions& versions);
    // Whether a read of the log now tells every commit made before it: the
    // log is followed on the session's connection as it is now.
    bool readsAll(const Session& session) const;
    // Reads the log now, whether or not a commit was announced. A failure
    // leaves the tables unknown; it is thrown when the connection broke or
    // the wait was given up.
    void readAll(Session& session, TableVersions& versions);
    // The read catchUpAhead returned, made now instead.
    void readOwed(Session& session, TableVersions& versions) { readSince(session, versions); }
    // The connection `serial` listens for the commits made after `snapshot`,
    // which it read: the log is followed from there.
    void followFrom(quint64 serial, const QByteArray& snapshot);

private:
    // Starts following the log on the session's connection as it is now.
    void follow(Session& session);
    void readSince(Session& session, TableVersions& versions);

    quint64 followedOn_ = 0;  // the serial of the connection it is followed on; 0: none
    QByteArray seen_;         // the snapshot read last; empty: the store has no log
    bool everFollowed_ = false;
};

}  // namespace pg
