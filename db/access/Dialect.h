#pragma once
// The program's statements are written in the desktop database's dialect:
// #date# literals in the short date format, [bracketed] names and strings in
// double quotes. This turns them into SQLite's; everything else passes.
#include <QString>

namespace dialect {

// What a statement is, worked out once when it is turned into SQLite's form:
// what a query needs to know of it besides its rows.
struct Shape {
    QString text;       // in SQLite's form
    QString keyedText;  // what the store runs: the row key first when the rows are writable
    // The base table of a plain "select * from T ...": the rows are that
    // table's and writable by key. Empty for anything else (read-only).
    QString table;
    bool wholeTable = false;  // "select * from T" and nothing more
    int selects = 0;          // SELECT keywords outside strings and quoted names

    bool keyed() const { return !table.isEmpty(); }
    // The one table the rows come from when the statement reads no other,
    // whose version is then the rows' version; empty: any table may feed
    // them, and they follow the whole store's version.
    QString onlyTable() const { return selects == 1 ? table : QString(); }
    // Whether a write to `table` may change what the statement reads.
    bool mayReadFrom(const QString& table) const;
};

// The shape of one of the program's statements. Throws like toSqlite.
Shape parse(const QString& statement);

// Throws EDatabaseError for a date literal that is no date.
QString toSqlite(const QString& statement);

// The base table of a plain "select * from T ..." statement, or empty when
// the statement is anything else (such a query is read-only).
QString plainSelectTable(const QString& sqliteStatement);

// Whether the statement is "select * from T" and nothing more: every row of
// one table, in the table's own order.
bool wholeTableSelect(const QString& sqliteStatement);

// "select * from T rest" -> "select rowid, * from T rest".
QString withRowKey(const QString& sqliteStatement);

}  // namespace dialect
