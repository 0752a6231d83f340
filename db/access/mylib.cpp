#include "db/access/mylib.h"

#include "db/access/ADOQuery.h"

void OpenSql(TADOQuery& query, const QString& text) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(text);
    query.Open();
}
