#pragma once
// Moving whole books between a store file and a server store: how a shop's
// existing books go onto its server, and how the server's books are backed
// up as an ordinary store file.
#include <QString>

namespace pg {

class Connection;

// Copies the store file `sqliteFile` (which must pass checkStore) into the
// database of `c`, which must have none of the store's tables or functions:
// makes the store there and copies every row of the three tables with its
// row key, so the order stays; texts, empty ones included, as they are,
// date-times as they are, numbers exactly. All in one transaction: on any
// failure the database is left as it was. Throws EDatabaseError.
void loadIntoServer(const QString& sqliteFile, Connection& c);

// Writes the books of `c`'s database, as one moment of them (one read-only
// repeatable-read transaction), into `file`: a store with no rows, or a file
// of no bytes, which becomes one. Committed with a full sync; nothing else
// (no check, no rename). Throws EJxcError.
void copyServerBooks(Connection& c, const QString& file);

// Writes the books of `c`'s database, as one moment of them (one read-only
// repeatable-read transaction), into a new store file at `sqliteFile`: rows
// in row key order with their keys, date-times as 'YYYY-MM-DD HH:MM:SS',
// numbers as doubles. The file is written under a temporary name in the same
// folder, synced and checked, then renamed over `sqliteFile`; on any
// failure nothing is left and an existing `sqliteFile` is untouched.
// Throws EJxcError.
void backupFromServer(Connection& c, const QString& sqliteFile);

}  // namespace pg
