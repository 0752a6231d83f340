#pragma once
// The link file: a data.mdb that says the books are on a PostgreSQL server.
// Its first line is "JXC-SERVER", its second the server's URI. It never
// holds a password (libpq's ~/.pgpass or PGPASSWORD supply one).
#include <QString>

#include <optional>

// The URI of the link file `path`; nullopt for any other file (a SQLite
// store starts with "SQLite format 3"). A link file without a usable URI
// throws EDatabaseError.
std::optional<QString> readStoreLink(const QString& path);

// Writes a new link file; refuses a URI with a password and an existing file.
void writeStoreLink(const QString& path, const QString& uri);
