#pragma once
// What the user is told when the server refuses something or cannot be
// reached: a plain Chinese explanation chosen by the error's SQLSTATE, with
// the server's own text after it. No text ever shows a password.
#include "core/Errors.h"

#include <QByteArray>
#include <QString>

struct pg_conn;
struct pg_result;

namespace pg {

// The explanation for SQLSTATE `state`: its own when it has one, else its
// class's (the first two characters), else a general one.
QString explanation(const QByteArray& state);

// context + "：" + explanation + "（服务器：" + server text + "）", passwords
// taken out of the server text (`uri` names the password to look for).
QString errorText(const QByteArray& state, const QString& serverText, const QString& context = {},
                  const QString& uri = {});

// Of a statement that failed; `failed` may be null (no result came: the
// connection broke).
QString statementErrorText(const pg_conn* conn, const pg_result* failed, const QString& context = {});

// libpq's text of a message on one line, its sentences whole: the first line
// and the lines that go on with it, without the SQLSTATE of a verbose message
// and without the fields after it (DETAIL, LOCATION, another attempt).
QString libpqText(const char* message);

// Of a connection attempt to `uri` that failed. libpq gives no SQLSTATE for
// it: the code is read from its message, which must have been made with
// PQERRORS_VERBOSE; a failure before the server answered has none.
QString connectionErrorText(const pg_conn* conn, const QString& uri);

// A connection refused only for want of a password: the server asked for
// one, and neither the connection text, PGPASSWORD nor ~/.pgpass gave it. A
// tool at a terminal may ask the user and try again.
class EPasswordNeeded : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

}  // namespace pg
