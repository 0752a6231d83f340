#include "db/access/mylib.h"

#include "db/access/ADOQuery.h"

void OpenSql(TADOQuery& query, const QString& text) {
    query.SQL.Clear();
    query.SQL.Add(text);
    // The rows shown stay until the new ones are there.
    query.Requery();
}
