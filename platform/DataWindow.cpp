/*
 * Sets the connection string and opens the connection, then gives each query only its own
 * statement and opens it in the way `rows` picks. Each open is a guarded call of its own.
 */
#include "platform/DataWindow.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "platform/Platform.h"

void openAtCreation(QWidget* owner, TADOConnection& connection, const QString& connectionString,
                    std::initializer_list<std::pair<TADOQuery*, QString>> queries, CreationRows rows) {
    connection.setConnectionString(connectionString);
    platform::guarded(owner, [&] { connection.Open(); });
    for (const auto& [query, sql] : queries) {
        // Clearing first keeps the new statement from being added to whatever the query held.
        query->SQL.Clear();
        query->SQL.Add(sql);
        // The lambda copies the query pointer and the mode: Read reads the rows now, and the other
        // two put them off.
        platform::guarded(owner, [query, rows] {
            switch (rows) {
                case CreationRows::Read:
                    query->Open();
                    break;
                case CreationRows::WhenLookedAt:
                    query->OpenUnread();
                    break;
                case CreationRows::WhenShown:
                    query->OpenDeferred();
                    break;
            }
        });
    }
}
