#pragma once
// The two functions the program's statements call to compare a date part
// with a text as the desktop database does (see dialect::comparedAsNumbers):
// compared_number(v): a number stays itself, a text that reads as a number
// becomes it, NULL stays NULL; and number_check(v), 1 for all of these. For
// any other text both fail the statement with a data type mismatch naming
// the text.
struct sqlite3;

namespace sqlitestore {

void registerComparedNumber(sqlite3* db);

}  // namespace sqlitestore
