/*
 * The Cursor helpers build a CellRef and hand it to the backend's bind; writeOne and insertRows by
 * default step a statement to its end. Store counts nested begin and commit calls in depth_, so
 * only the outermost pair reaches the backend. It collects undo steps while a transaction is open
 * and runs them on rollback. StoreTransaction rolls back when destroyed unless commit() was
 * called.
 */
#include "db/store/Store.h"

#include <atomic>

// ---- Cursor ----------------------------------------------------------------

void Cursor::bindInt(int i, qint64 v) {
    CellRef r;
    r.type = CellType::Int;
    r.integer = v;
    bind(i, r);
}

void Cursor::bindDouble(int i, double v) {
    CellRef r;
    r.type = CellType::Real;
    r.real = v;
    bind(i, r);
}

void Cursor::bindText(int i, const QByteArray& utf8) {
    CellRef r;
    r.type = CellType::ShortText;
    r.text = utf8.constData();
    r.length = uint32_t(utf8.size());
    bind(i, r);
}

void Cursor::appendRowTo(RowStore& rows, bool keyed) const {
    const int first = keyed ? 1 : 0;
    std::vector<CellRef> cells(static_cast<size_t>(rows.columns()));
    // With keyed, cursor column 0 holds the key, so data column c is read from cursor column c +
    // 1. The RowStore's column count decides how many cells are read.
    for (int c = 0; c < rows.columns(); ++c) cells[size_t(c)] = cell(c + first);
    rows.appendCells(keyed ? cell(0).integer : 0, cells.data());
}

void Cursor::writeOne(std::function<void(qint64 key)> written, const std::function<void()>& refused) {
    while (step()) {}
    // A count other than one means the row changed or went. refused throws, so written does not
    // run then.
    if (rowsChanged() != 1) refused();
    if (written) written(insertedKey());
}

void Cursor::insertRows() {
    while (step()) {}
}

// ---- Store -----------------------------------------------------------------

namespace {
std::atomic<quint64> committedWriteCount{0};
std::function<void()>& writeHook() {
    static std::function<void()> h;
    return h;
}
}  // namespace

Store::Store(QString path) : path_(std::move(path)) {
    static quint64 opened = 0;
    serial_ = ++opened;
}

Store::~Store() = default;

std::optional<Store::KeptSums> Store::keptSums(const QString&) { return std::nullopt; }

const TableVersions& Store::catchUp(const QString& rowsOf) {
    versions_.wantRowsOf(rowsOf);
    try {
        syncVersions();
    } catch (...) {
        versions_.wantRowsOf({});
        throw;
    }
    versions_.wantRowsOf({});
    return versions_;
}

const TableVersions& Store::catchUpHeard() {
    syncHeardVersions();
    return versions_;
}

void Store::begin() {
    // Only the outermost begin opens and counts a backend transaction. If opening fails, depth_
    // goes back to 0, so the handle does not count a transaction that never opened.
    if (depth_++ == 0) {
        ++transactions_;
        try {
            beginTransaction();
            versions_.transactionBegun();
        } catch (...) {
            depth_ = 0;
            throw;
        }
    }
}

void Store::commit() {
    if (depth_ == 0) return;
    if (depth_ > 1) {
        --depth_;
        return;
    }
    // If this throws, depth_ stays at 1 and the undo steps are kept, so a later rollback still
    // reaches the backend and the snapshots.
    commitTransaction();  // on failure the transaction stays open for the rollback
    depth_ = 0;
    undo_.clear();
    versions_.transactionEnded(false);
}

void Store::rollback() {
    if (depth_ == 0) return;
    depth_ = 0;
    rollbackTransaction();
    versions_.transactionEnded(true);
    // Undo steps run newest first, after depth_ is already 0, so any addUndo they call is ignored.
    auto undo = std::move(undo_);
    undo_.clear();
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
}

void Store::addUndo(std::function<void()> undo) {
    if (depth_ > 0) undo_.push_back(std::move(undo));
}

quint64 Store::committedWrites() { return committedWriteCount; }
void Store::countCommittedWrite() { ++committedWriteCount; }

void Store::setWriteHook(std::function<void()> hook) { writeHook() = std::move(hook); }
void Store::runWriteHook() {
    if (writeHook()) writeHook()();
}

// ---- StoreTransaction ------------------------------------------------------

StoreTransaction::StoreTransaction(std::shared_ptr<Store> store) : store_(std::move(store)) { store_->begin(); }

StoreTransaction::~StoreTransaction() {
    if (!done_) store_->rollback();
}

void StoreTransaction::commit() {
    store_->commit();
    done_ = true;
}
