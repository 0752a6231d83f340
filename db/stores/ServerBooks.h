#pragma once
// Whole books between a store file and a server connection: the steps the
// store tool, the backups and the server's tests share.
#include <QString>

#include <functional>

namespace pg {
class Connection;
}

namespace stores {

// The store file `file` (which must pass the whole check) onto the empty
// database of `c`, in one transaction. Throws EDatabaseError.
// `progress` is told the share of the rows copied, now and then.
void loadFileIntoServer(const QString& file, pg::Connection& c, const std::function<void(double)>& progress = {});

// The books of `c`, as one moment of them, into the existing empty file
// (or empty store) `file`, committed with a full sync; nothing else.
void copyServerInto(pg::Connection& c, const QString& file);

// The books of `c`, as one moment of them, into a new store file at
// `target`: written under a temporary name beside it, synced, checked, then
// renamed over it; on any failure nothing is left and `target` is as it was.
// Throws EJxcError.
void backUpServer(pg::Connection& c, const QString& target);

}  // namespace stores
