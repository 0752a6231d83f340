#pragma once
// The sales lines' count and the sums of their number columns on a server,
// kept by triggers as lines are written (counted as core/TenThousandths.h
// rounds each value, like a file's, db/schema/KeptSums.h). Each server
// process adds each statement's writes to a row of its own, keyed by its process id, so
// that two tills selling at once never wait on one kept row; a read sums
// the rows. Now and then a writer folds the rows of processes gone into
// row 0, taking none that another holds.
#include "db/pg/PgConnection.h"
#include "db/store/Store.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pg {

// The table that keeps them ("xsmx_sums") and the functions that keep,
// fold and read them, by name as the server names them.
QString keptSumsTableName();
QStringList keptSumsFunctionNames();

// The table, its functions and the trigger, filled from the lines there
// are, for a store whose lines are there already.
QString keptSumsStatements();
// Sets them anew from the lines, one row 0; the lines locked against
// writes meanwhile, so none is counted twice or missed.
QString keptSumsRefill();
// The triggers that keep them (one for each kind of write), which a load
// turns off while it copies.
QStringList keptSumsTriggers();

// The statement a till reads them with (one row: the count, the values
// the rule cannot count, then each number column's sum in ten-thousandths)
// and its answer as the store gives it: none while a value the rule cannot
// count is among the lines or a sum is past what a double counts exactly.
QString keptSumsRead();
std::optional<Store::KeptSums> keptSumsOf(Cursor& read);

// The catalog questions of the store check about them, asked ahead with
// the rest, and the first thing wrong with them, from the catalog alone
// (empty when none): a store made before them lacks them until jxcdb init.
std::vector<Statement> keptSumsQuestions();
QString keptSumsStructureFault(Connection& c);
// How the kept count and sums differ from the lines' (reads every line);
// empty when they agree.
QString keptSumsDiffer(Connection& c);

}  // namespace pg
