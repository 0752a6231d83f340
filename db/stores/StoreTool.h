#pragma once
// The store tool's commands (jxcdb) on a place, whichever store it names: a
// store file, a link file, or a connection text. Each returns what the tool
// tells the user when it succeeds and throws EJxcError when it does not.
#include "db/store/StoreCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Store;
class TableSource;

namespace stores {

// Asks the user for the password of a role at a terminal, when a server
// wants one nobody gave; nothing when there is no one to ask.
using PasswordPrompt = std::function<std::optional<QByteArray>(const QString& prompt)>;
void setPasswordPrompt(PasswordPrompt prompt);

// `message` as the tool may print it: without the password of any of
// `places` (the tool's arguments) that is a connection text, and without any
// other password it quotes.
QString withoutPasswords(QString message, const QStringList& places);

// Why `text` cannot stand where a connection text must, or empty.
QString connectionTextFault(const QString& text);
// Why the tool's backup (of a file, beside it) cannot take `place`, or empty.
QString backupFault(const QString& place);

// The books at `place` for a command that works through the store
// interface: a store file (checked to be one), a link file's server, or a
// connection text. Throws EJxcError.
std::shared_ptr<Store> openBooks(const QString& place);

// New empty books: a new file (an existing one is refused), or the store's
// tables in an empty server database.
QString create(const QString& place);
// The whole check of the books at `place`; a link file's server is checked.
// A file's kept sales sums are compared with its lines too: when they differ
// the check fails, unless `repair`, which makes them anew and says so.
StoreCheckResult check(const QString& place, bool repair = false);
// How far a long command is, 0 to 1, now and then.
using ToolProgress = std::function<void(double done)>;

// A store file's books onto the empty server database `connectionText`.
QString load(const QString& connectionText, const QString& file, const ToolProgress& progress = {});
// A new link file at `file` naming `connectionText`.
QString link(const QString& file, const QString& connectionText);
// New books at `place` filled from `sample` (of `products` and `lines`).
QString createSample(const QString& place, TableSource& sample, qint64 products, qint64 lines,
                     const ToolProgress& progress = {});

// Creates the store file `path` (an existing one is refused) and fills it
// from `books`, without journal or sync until it is whole; a file it could
// not finish is removed.
void writeNewFile(const QString& path, TableSource& books);

}  // namespace stores
