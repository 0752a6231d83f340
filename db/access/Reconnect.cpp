/*
 * Closes a window's connection and both of its queries, points the connection at the database in
 * the current directory, and reopens each query on its given statement.
 */
#include "db/access/Reconnect.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/access/ConnectionString.h"

#include <QDir>

void Reconnect(TADOConnection& connection, TADOQuery& query1, const QString& sql1, TADOQuery& query2,
               const QString& sql2) {
    connection.Close();
    query1.Close();
    query2.Close();
    connection.setConnectionString(connstr::runtimeForm(QDir::currentPath()));
    query1.SQL.Clear();
    query2.SQL.Clear();
    query1.SQL.Add(sql1);
    query2.SQL.Add(sql2);
    query1.Open();
    query2.Open();
    connection.Open();
}
