/*
 * Picks the store behind a place: a link file opens a server store, with its wait turned from
 * seconds to milliseconds, and anything else opens as a file. The start check tests, in order, for
 * a malformed link, a file that is not this program's books, a server not reached, and missing
 * rights. Only a link is opened here, into `opened`.
 */
#include "db/stores/Stores.h"

#include "core/Errors.h"
#include "db/pg/PgStore.h"
#include "db/pg/StoreLink.h"
#include "db/sqlite/FileCheck.h"
#include "db/sqlite/Sqlite.h"

namespace stores {

std::shared_ptr<Store> open(const QString& place) {
    if (const std::optional<StoreLinkTarget> link = readStoreLinkTarget(place))
        return PgStore::open(link->uri, serverwait::Millis(link->waitSeconds * 1000));
    return SqliteStore::open(place);
}

bool heldElsewhere(const QString& place) { return readStoreLink(place).has_value(); }

StoreCheckResult checkFile(const QString& path, const CheckProgress& progress) { return checkStore(path, progress); }

StoreCheckResult checkFileIdentity(const QString& path) { return checkStoreIdentity(path); }

StartVerdict checkAtStart(const QString& place, std::shared_ptr<Store>& opened) {
    bool linked = false;
    try {
        linked = heldElsewhere(place);
    } catch (const EJxcError& e) {
        return {StartVerdict::MalformedLink, e.message()};
    }
    // A plain file is only checked for identity here, and `opened` is left as it was.
    if (!linked) {
        const StoreCheckResult identity = checkStoreIdentity(place);
        if (identity.ok) return {};
        return {StartVerdict::NotThisProgramsBooks, identity.message};
    }
    try {
        opened = open(place);
    } catch (const EJxcError& e) {
        return {StartVerdict::ServerNotReached, e.message()};
    }
    // A role that may not read or write the tables is told once, before
    // every window fails on it in turn.
    if (const auto server = std::dynamic_pointer_cast<PgStore>(opened); server && !server->missingRights().isEmpty())
        return {StartVerdict::RightsMissing, server->missingRights()};
    return {};
}

}  // namespace stores
