#pragma once
// Moving whole books onto a server and off it, table by table through the
// stores' copy interface: how a shop's existing books go onto its server,
// and how the server's books are backed up as an ordinary store file.
class TableSource;
class TableTarget;

namespace pg {

class Connection;

// Copies the books of `source` into the database of `c`, which must have
// none of the store's tables or functions: makes the store there and copies
// every row of the three tables with its row key, so the order stays;
// texts, empty ones included, as they are, date-times as they are, numbers
// exactly. All in one transaction: on any failure the database is left as
// it was. Throws EDatabaseError.
void loadIntoServer(Connection& c, TableSource& source);

// Writes the books of `c`'s database, as one moment of them (one read-only
// repeatable-read transaction), into `file`: rows in row key order with
// their keys, date-times as 'YYYY-MM-DD HH:MM:SS', numbers as doubles.
// Throws EJxcError.
void copyServerBooks(Connection& c, TableTarget& file);

}  // namespace pg
