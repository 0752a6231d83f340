#pragma once
// The sales lines' count and the sums of their number columns, kept in a
// one-row table by triggers as lines are written: a window shows the
// footer of a million lines without summing them. Each value counts as
// core/TenThousandths.h rounds it; the sums are REAL, exact while below 2^53.
#include "db/schema/Schema.h"

#include <QString>
#include <QStringList>

namespace schema {

// The table whose sums are kept: the sales lines.
bool keepsSums(const Table& t);
// The name of the table that keeps them ("xsmx_sums"), with a column "rows",
// a column "exact" and one per number column, named as that column.
QString keptSumsTable(const Table& t);
QString keptSumsTable(QStringView table);  // empty for a table whose sums are not kept
QStringList keptSumsTriggers(const Table& t);
inline constexpr char kKeptRows[] = "rows";
// 0 once a value the rule cannot count exactly (not a number, too large to
// round) or a sum past 2^53 went through the sums: they are then shown by no
// window, and made anew at the store's next opening.
inline constexpr char kKeptExact[] = "exact";

// The statements that make the table of kept sums for `t` (anew, if there
// was one), fill it from the rows `t` holds and keep it by triggers.
QString keptSumsStatements(const Table& t);

// A question answering 1 while the kept count is the count of `t`'s rows.
// Another program can write past the triggers (REPLACE deletes the row it
// replaces without the delete trigger, unless that program turned
// recursive_triggers on; a trigger dropped): the count tells most of it.
QString keptCountHolds(const Table& t);
// One statement that sets the kept row from the rows `t` holds now, the
// triggers left as they are: it changes no schema, so it may run while
// other statements read.
QString keptSumsRefill(const Table& t);

}  // namespace schema
