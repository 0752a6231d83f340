#pragma once
// The sales lines' count and the sums of their number columns, kept in a
// one-row table by triggers as lines are written: a window shows the
// footer of a million lines without summing them. Each value counts as
// core/TenThousandths.h rounds it; the sums are REAL, exact while below 2^53.
#include "db/schema/Schema.h"

#include <QString>

namespace schema {

// The table whose sums are kept: the sales lines.
bool keepsSums(const Table& t);
// The name of the table that keeps them ("xsmx_sums"), with a column "rows"
// and one per number column, named as that column.
QString keptSumsTable(const Table& t);
QString keptSumsTable(QStringView table);  // empty for a table whose sums are not kept
inline constexpr char kKeptRows[] = "rows";

// The statements that make the table of kept sums for `t`, fill it from the
// rows `t` holds and keep it by triggers; for a store made before it, in the
// same transaction as nothing else.
QString keptSumsStatements(const Table& t);

}  // namespace schema
