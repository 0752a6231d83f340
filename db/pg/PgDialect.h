#pragma once
// Statements in SQLite's form, as the engine writes them, turned into
// PostgreSQL's, so that both stores give the same rows in the same order:
//  - "select rowid, * from T" names T's columns (the server's tables hold
//    rowid as a column of their own) and keeps the rows in key order, which
//    the server does not keep by itself;
//  - "?N" and ":name" parameters become "$N";
//  - LIKE compares without case for A-Z only and knows no escape character,
//    as SQLite's does;
//  - a subquery in FROM gets the alias the server requires;
//  - an INSERT, UPDATE or DELETE returns the keys of the rows it wrote.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dialect {

struct PgStatement {
    QByteArray sql;
    // By position ($1 is the first): ":name" for a named parameter; empty
    // for a numbered one, which keeps its number.
    QStringList parameters;
    QString writtenTable;  // the table an INSERT, UPDATE or DELETE writes
};

// Throws EDatabaseError for a parameter numbered beyond ?32766, as SQLite does.
PgStatement toPostgres(const QString& sqliteStatement);

}  // namespace dialect
