#pragma once
// The store on a PostgreSQL server: the three tables with a row key of their
// own, the functions the program's statements call, the notice that tells
// the other tills that something changed, and the check that a database is
// such a store.
#include "db/pg/PgConnection.h"
#include "db/store/DataSet.h"
#include "db/store/StoreCheck.h"

#include <QString>
#include <QStringList>

namespace pg {

// The comment on table jxc that marks a database as a store of this program.
QString storeMarker();

// The type a column of `kind` has on the server ("double precision", ...).
QString serverType(FieldKind kind);

// The statements that make an empty store, to run in one transaction: the
// tables, each with its identity column rowid first, their kind constraints
// and indexes, the one threshold row with no value, the functions, the change
// notice, the change log with its triggers and the marker.
QString createStatements();

// The program's tables and functions that `c`'s database already has, by
// name ("jxc", "year(timestamp without time zone)"); empty for a database a
// store may be made in.
QStringList existingStoreObjects(Connection& c);

// Makes the store in `c`'s database, within the caller's transaction, and
// returns true. A store made before there was a change log gets the log and
// its triggers, and false is returned. Refuses (EDatabaseError) a database
// that has any other part of a store.
bool createServerStore(Connection& c);

// Checks, without changing anything, that `c`'s database is a store of this
// program: the marker, the three tables with exactly their columns in order
// and their types, the row key, the kind constraints (and every value of its
// column's kind), the functions, the change notices and one threshold row;
// and that the role of `c` has the rights a till needs (missingRights). A
// till's role, which may not read the change log's horizon row, is checked
// without it. Last, that the sales lines' count and sums the store keeps
// (PgKeptSums.h) are the lines'; with `repair`, sums that are not are made
// anew from the lines.
StoreCheckResult checkServerStore(Connection& c, bool repair = false);

// The part of that check a till makes whenever it connects, reading no
// table's rows: the marker, the tables, columns and their types, the
// functions, the notices and the kind constraints. Empty when it passes,
// else the check's own message.
QString connectFault(Connection& c);
// The catalog questions it asks, and those of missingRights, none depending
// on another's answer: a connection asks them ahead (Connection::askAhead),
// all in one exchange.
std::vector<Statement> connectQuestions();
// What the role of `c` lacks of the rights a till needs on the program's
// tables (SELECT, INSERT, UPDATE, DELETE on each), by table, with the GRANT
// that gives them; empty when it has them all.
QString missingRights(Connection& c);

}  // namespace pg
