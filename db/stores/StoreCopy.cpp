#include "db/stores/StoreCopy.h"

#include "core/Errors.h"
#include "db/pg/PgConnection.h"
#include "db/pg/StoreLink.h"
#include "db/sqlite/FileTables.h"
#include "db/sqlite/ReadTransaction.h"
#include "db/stores/ServerBooks.h"
#include "db/sqlite/Sqlite.h"

namespace stores {

namespace {

std::unique_ptr<pg::Connection> connect(const StoreLinkTarget& link) {
    return std::make_unique<pg::Connection>(link.uri, serverwait::Millis(link.waitSeconds * 1000));
}

}  // namespace

bool backUp(const QString& place, const QString& target, const FileCopier& copy) {
    // Books on a server are backed up as one moment of them, into an
    // ordinary store file that opens and restores anywhere.
    if (const std::optional<StoreLinkTarget> link = readStoreLinkTarget(place)) {
        backUpServer(*connect(*link), target);
        return true;
    }
    ReadTransaction unchanged(SqliteStore::open(place));
    // The copy reads the file through a descriptor of its own; it is closed
    // only once the copy is complete, and closing it is what drops the
    // process's locks on the file, so the whole copy is covered.
    return copy(place, target);
}

QString writeCopy(const QString& place, const QString& emptyFile, const std::function<void(double)>& progress) {
    try {
        // Books on a server are copied as one moment of them into the empty
        // file, which is then synced, checked and put in place as any copy.
        if (const std::optional<StoreLinkTarget> link = readStoreLinkTarget(place)) {
            copyServerInto(*connect(*link), emptyFile);
            return {};
        }
    } catch (const EJxcError& e) {
        return e.message();
    }
    return sqlitestore::copyStoreFile(place, emptyFile, progress);
}

}  // namespace stores
