#pragma once
// What the server says besides its answers: a NOTICE or WARNING a statement
// raised, or the last words of a session it ends. None of it is a message
// for the user (the errors carry their own texts); it goes to the log under
// the category "jxc.server" (the connection logs them: pg::Connection).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcServer)
