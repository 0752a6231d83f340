#pragma once
// A window's connection to the books its connection string names: a store
// file, or a link file naming a server. Connections to the same books share
// one store handle, so one transaction can span the windows; each query
// keeps its own snapshot.
#include <QString>

#include <memory>
#include <vector>

class Store;
class TADOQuery;

// The store that data.mdb at `path` holds or links to, opened (or shared
// with whatever has it open already). Throws EDatabaseError.
std::shared_ptr<Store> openStoreAt(const QString& path);

class TADOConnection {
public:
    TADOConnection() = default;
    ~TADOConnection();
    TADOConnection(const TADOConnection&) = delete;
    TADOConnection& operator=(const TADOConnection&) = delete;

    void setConnectionString(const QString& text) { connectionString_ = text; }
    const QString& connectionString() const { return connectionString_; }

    // Resolves Data Source against the current directory now; opens only an
    // existing store file. Throws EDatabaseError naming the file.
    void Open();
    // Closes the connection and every query on it.
    void Close();
    bool Connected() const { return handle_ != nullptr; }

    const std::shared_ptr<Store>& handle();  // opens when closed
    QString fileName() const;                // the file in use (a store or a link), empty when closed

private:
    friend class TADOQuery;
    void attach(TADOQuery* q);
    void detach(TADOQuery* q);

    QString connectionString_;
    std::shared_ptr<Store> handle_;
    QString path_;
    std::vector<TADOQuery*> queries_;
};
