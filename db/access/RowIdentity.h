#pragma once
// What makes a row the one a window read, beyond its key. On a file the key
// of a deleted last row goes to the next row added, so a key alone may name
// another sale by the time a correction or deletion of the old one is
// written; the columns a row keeps for its whole life tell the two apart.
#include <QStringList>

// The columns of `table` that no correction changes; none where the key
// alone names a row for its life.
QStringList IdentityColumns(const QString& table);

struct CellRef;

// Whether two cells of an identity column name the same thing. A text left
// empty and no value are one: a correction writes the empty text a window
// read from a cell with no value.
bool SameIdentity(const CellRef& a, const CellRef& b);
