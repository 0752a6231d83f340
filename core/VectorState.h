#pragma once
// Some libraries the windows load leave the upper halves of the processor's
// wide vector registers in use when they return. Until that state is cleared,
// every SSE instruction after it pays for the merge: SQLite's stepping (its
// copies and number conversions) was measured at over twice its time in a
// process that had created its application object. Clearing the state costs
// one instruction; the store clears it before it steps a statement.
namespace vectorstate {

void clear();

}  // namespace vectorstate
