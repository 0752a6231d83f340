#pragma once
// Tells whether a file is a store of this program, without changing it.
#include "db/store/StoreCheck.h"

// Opens `path` read-only (never creates it; a write that a crash cut off is
// rolled back first, as any program opening the store would) and checks that it is an SQLite
// database with this program's application id, the three tables with exactly
// their columns in order and their declared types, that SQLite's integrity
// check finds nothing, that every kind constraint of the schema is in place
// and every stored value is of its column's kind, and one threshold row.
// Reading a large file takes seconds: `progress` hears how far it is, and
// stops it.
StoreCheckResult checkStore(const QString& path, const CheckProgress& progress = {});

// The part of that check that reads no rows, cheap on a store of any size:
// a database file, this program's application id, the tables and their
// columns. Not ok only for a fault of the file itself; a missing, locked or
// unreadable file is ok here, since opening it says what keeps it closed.
StoreCheckResult checkStoreIdentity(const QString& path);

// The sales lines' count and sums the file keeps (db/schema/KeptSums.h)
// against its lines, each value counted as a footer counts it: empty when
// they agree, when the file keeps none, or none marked exact (the next
// opening makes those anew), else what differs, in words for the user.
// Another program can write past the triggers; this finds what it left.
// Reads the whole table; call it on a file checkStore accepts.
QString keptSumsFault(const QString& path);
