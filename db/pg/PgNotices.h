#pragma once
// What the server says besides its answers: a NOTICE or WARNING a statement
// raised, or the last words of a session it ends. None of it is a message
// for the user (the errors carry their own texts); it goes to the log under
// the category "jxc.server".
#include <QLoggingCategory>

struct pg_conn;

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace pg {

// From now on the notices of `conn` are logged instead of printed. The
// last words of a session the server ends (FATAL), received while the
// connection was idle, also set `ended`: the connection is gone even
// before its socket closes.
void logNotices(pg_conn* conn, bool* ended = nullptr);

}  // namespace pg
