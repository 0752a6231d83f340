#pragma once
class TADOQuery;
class QString;

// Makes `text` the only statement line of `query` and opens it anew; the
// rows it held stay shown until the new ones are read (TADOQuery::Requery).
// Catches nothing: when the open fails the query is closed.
void OpenSql(TADOQuery& query, const QString& text);
