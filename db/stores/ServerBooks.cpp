/*
 * Moves whole books between a store file and a server connection. Loading checks the file first,
 * then streams its tables through a counting source into the server, so progress is the check's
 * share plus the copied share. Copying the other way fills a file target and commits it. A server
 * backup does that into a new file, then places it.
 */
#include "db/stores/ServerBooks.h"

#include "core/Errors.h"
#include "db/pg/PgCopy.h"
#include "db/sqlite/FileCheck.h"
#include "db/sqlite/FileTables.h"
#include "db/sqlite/NewStoreFile.h"
#include "db/store/TableCopy.h"

#include <algorithm>

namespace stores {

void loadFileIntoServer(const QString& file, pg::Connection& c, const std::function<void(double)>& progress) {
    // The check reads every row too: the first part of the way.
    constexpr double kCheckShare = 0.2;
    const StoreCheckResult check = checkStore(file, [&](double done) {
        if (progress) progress(kCheckShare * done);
        return true;
    });
    if (!check.ok) throw EDatabaseError(check.message);
    sqlitestore::FileTableSource books(file);
    // With no progress callback the rows are not counted and total is 1. The max of 1 keeps an
    // empty file from dividing by zero. With 1000 rows and 500 copied, progress is 0.2 + 0.8 × 0.5
    // = 0.6.
    const double total = double(std::max<qint64>(1, progress ? books.rows() : 1));
    CountingSource counted(books, [&](qint64 rows) {
        if (progress) progress(kCheckShare + (1 - kCheckShare) * double(rows) / total);
    });
    pg::loadIntoServer(c, counted);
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
