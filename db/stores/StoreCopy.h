#pragma once
// Copies of whole books as an ordinary store file, whichever store holds
// them: what 数据备份 and the automatic backup write.
#include <QString>

#include <functional>

namespace stores {

// Copies one file byte for byte: true when done.
using FileCopier = std::function<bool(const QString& from, const QString& to)>;

// Writes the books at `place` as one moment of them into the store file
// `target`, replacing it. Books that are one file are copied by `copy`,
// byte for byte, while nobody can commit to them; books held elsewhere are
// read into a new file put in place whole. False or EJxcError on failure,
// with `target` as it was.
bool backUp(const QString& place, const QString& target, const FileCopier& copy);

// Writes the books at `place`, as one moment of them, into `emptyFile`.
// Empty when done, else why not, in Chinese. Syncing, checking and placing
// the copy is the caller's.
// `progress` is told the share copied, now and then (of a file).
QString writeCopy(const QString& place, const QString& emptyFile, const std::function<void(double)>& progress = {});

}  // namespace stores
