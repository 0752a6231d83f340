#pragma once
// A new store file written under a temporary name beside the file it is to
// become, and put in place only once it is whole: synced, checked, renamed
// over the target, the folder synced. Until then, and when it is dropped
// unplaced, the target is untouched and nothing is left behind.
#include <QString>

namespace sqlitestore {

class NewStoreFile {
public:
    // Makes the empty store under a free temporary name. Throws EJxcError.
    explicit NewStoreFile(const QString& target);
    ~NewStoreFile();
    NewStoreFile(const NewStoreFile&) = delete;
    NewStoreFile& operator=(const NewStoreFile&) = delete;

    const QString& path() const { return path_; }
    // Throws EJxcError (EInOutError for the file system's refusals).
    void place();

private:
    QString target_;
    QString path_;
    int lock_ = -1;
    bool placed_ = false;
};

}  // namespace sqlitestore
