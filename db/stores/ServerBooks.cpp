#include "db/stores/ServerBooks.h"

#include "core/Errors.h"
#include "db/pg/PgCopy.h"
#include "db/sqlite/FileCheck.h"
#include "db/sqlite/FileTables.h"
#include "db/sqlite/NewStoreFile.h"

namespace stores {

void loadFileIntoServer(const QString& file, pg::Connection& c) {
    if (const StoreCheckResult check = checkStore(file); !check.ok) throw EDatabaseError(check.message);
    sqlitestore::FileTableSource books(file);
    pg::loadIntoServer(c, books);
}

void copyServerInto(pg::Connection& c, const QString& file) {
    sqlitestore::FileTableTarget into(file, QStringLiteral("无法写入备份文件"));
    pg::copyServerBooks(c, into);
    into.commit();
}

void backUpServer(pg::Connection& c, const QString& target) {
    sqlitestore::NewStoreFile file(target);
    copyServerInto(c, file.path());
    file.place();
}

}  // namespace stores
