/*
 * Opens a window's store on first use, from the connection string resolved against the current
 * directory, and tracks the queries attached to it so that closing or destroying the connection
 * reaches each of them.
 */
#include "db/access/ADOConnection.h"

#include "db/access/ADOQuery.h"
#include "db/access/ConnectionString.h"
#include "db/stores/Stores.h"

#include <QDir>
#include <algorithm>

TADOConnection::~TADOConnection() {
    // Loops over a copy because setConnection(nullptr) detaches the query, which erases it from
    // queries_ mid-loop.
    for (TADOQuery* q : std::vector<TADOQuery*>(queries_)) q->setConnection(nullptr);
}

std::shared_ptr<Store> openStoreAt(const QString& path) { return stores::open(path); }

void TADOConnection::Open() {
    // An open connection keeps its handle, so a changed connection string only takes effect after
    // Close.
    if (handle_) return;
    const QString path = connstr::dataSourcePath(connectionString_, QDir::currentPath());
    handle_ = openStoreAt(path);
    path_ = path;
}

void TADOConnection::Close() {
    for (TADOQuery* q : queries_) q->Close();
    handle_.reset();
}

const std::shared_ptr<Store>& TADOConnection::handle() {
    Open();
    return handle_;
}

QString TADOConnection::fileName() const { return handle_ ? path_ : QString(); }

void TADOConnection::attach(TADOQuery* q) {
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}

void TADOConnection::detach(TADOQuery* q) { std::erase(queries_, q); }
