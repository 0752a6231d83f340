#pragma once
// The one place that knows which stores there are. A place is what the
// windows and the store tool name: a store file, a link file (data.mdb
// saying which server holds the books) or, for the tool, a connection text.
// Everything above reaches the books through these and the Store interface,
// never a backend.
#include "db/store/StoreCheck.h"

#include <QString>

#include <memory>

class Store;

namespace stores {

// The books at `place` (absolute): the store file itself, or the server a
// link file names, waited for as long as the link says. Throws
// EDatabaseError.
std::shared_ptr<Store> open(const QString& place);

// Whether `place` only says where the books are (a link file), so that
// what is copied or replaced is not the file itself. Throws EDatabaseError
// for a link file that is malformed.
bool heldElsewhere(const QString& place);

// Whether the file `path` is a store of this program, wholly checked
// (every row read), or only by what reads no rows (cheap at any size; ok
// for a file that is missing or locked, whose opening says why).
// `progress` hears how far the whole check is, and may stop it.
StoreCheckResult checkFile(const QString& path, const CheckProgress& progress = {});
StoreCheckResult checkFileIdentity(const QString& path);

// What keeps the program from opening the books at `place` at its start.
struct StartVerdict {
    enum Fault { None, MalformedLink, ServerNotReached, NotThisProgramsBooks, RightsMissing };
    Fault fault = None;
    QString message;
};
// A link's server is reached once (and then kept in `opened`), checked as
// every till checks it on connecting, and the till's role must have the
// rights the program needs on its tables (asked in the same exchange); a
// file only by its identity.
StartVerdict checkAtStart(const QString& place, std::shared_ptr<Store>& opened);

}  // namespace stores
