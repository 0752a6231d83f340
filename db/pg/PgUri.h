#pragma once
// Telling a server's connection text from a file name, and keeping its
// password out of sight. withoutPassword() itself is declared with the
// connection (PgConnection.h).
#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace pg {

// "postgresql://…" or "postgres://…", as libpq tells a URI.
bool isServerUri(const QString& text);

// A URI or libpq's key=value settings ("host=… dbname=…").
bool isConnectionText(const QString& text);

// The text as it may be shown in a message: no password, and a long one cut
// short in its middle so that no box holds more than about 200 characters of it.
QString shownUri(const QString& uri);
// `text` cut to at most `most` characters by leaving out its middle ("…").
QString elided(const QString& text, qsizetype most = 200);
// Every run of non-blanks in `text` longer than `most` elided; the sentences
// around them stay whole.
QString elideLongWords(const QString& text, qsizetype most = 200);

// Why libpq cannot read `uri` as connection settings (its own words, no
// password in them); empty when it can.
QString uriFault(const QString& uri);

// The settings libpq reads in `conninfo` (a URI or key=value text) that
// have a value of the text's own, by keyword; none when it cannot read it.
std::optional<std::map<QByteArray, QByteArray>> conninfoSettings(const QByteArray& conninfo);

// The role `uri` logs in as: its own, else PGUSER, else the system user, as
// libpq chooses.
QString loginRole(const QString& uri);

// Whether the text carries a password (even an empty one).
bool hasPassword(const QString& uri);

// A message that may quote a connection text (libpq's own, or the server's)
// with any password taken out: "://user:…@" and "password=…" forms, and the
// password of `uri`, which the message may quote on its own.
QString scrubPasswords(const QString& message, const QString& uri = {});

}  // namespace pg
