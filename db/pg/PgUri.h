#pragma once
// Telling a server's connection text from a file name, and keeping its
// password out of sight. withoutPassword() itself is declared with the
// connection (PgConnection.h).
#include <QString>

namespace pg {

// "postgresql://…" or "postgres://…", as libpq tells a URI.
bool isServerUri(const QString& text);

// A URI or libpq's key=value settings ("host=… dbname=…").
bool isConnectionText(const QString& text);

// Whether the text carries a password (even an empty one).
bool hasPassword(const QString& uri);

// A message that may quote a connection text (libpq's own, or the server's)
// with any password taken out: "://user:…@" and "password=…" forms, and the
// password of `uri`, which the message may quote on its own.
QString scrubPasswords(const QString& message, const QString& uri = {});

}  // namespace pg
