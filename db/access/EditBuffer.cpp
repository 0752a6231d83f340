/*
 * Keeps the row in editing as one optional slot per column over the snapshot's row, plus a cancel
 * callback registered in a process-wide list that holds it only weakly. begin must come before
 * set, which indexes into the slots begin sized. reset drops the buffer's strong hold on the
 * callback, so its list entry expires and cancelAll no longer reaches it.
 */
#include "db/access/EditBuffer.h"

#include <algorithm>

namespace {
// Only the rows in editing, each as long as it is.
std::vector<std::weak_ptr<std::function<void()>>>& pendingRows() {
    static std::vector<std::weak_ptr<std::function<void()>>> rows;
    return rows;
}
}  // namespace

void EditBuffer::begin(int columns, std::function<void()> cancel) {
    reset();
    cells_.assign(size_t(columns), std::nullopt);
    pending_ = std::make_shared<std::function<void()>>(std::move(cancel));
    auto& rows = pendingRows();
    // Expired entries are pruned on each begin, so the list does not keep growing.
    std::erase_if(rows, [](const auto& row) { return row.expired(); });
    rows.push_back(pending_);
}

void EditBuffer::reset() {
    cells_.clear();
    restsOn_.clear();
    modified_ = false;
    pending_.reset();
}

const CellValue* EditBuffer::cell(int col) const {
    if (size_t(col) >= cells_.size() || !cells_[size_t(col)]) return nullptr;
    return &*cells_[size_t(col)];
}

void EditBuffer::set(int col, CellValue value) {
    // at() throws std::out_of_range for a column outside the count given to begin.
    cells_.at(size_t(col)) = std::move(value);
    modified_ = true;
}

EditBuffer::Change EditBuffer::change() const {
    Change change;
    for (size_t c = 0; c < cells_.size(); ++c)
        if (cells_[c]) {
            change.columns.push_back(int(c));
            change.values.push_back(*cells_[c]);
        }
    return change;
}

std::vector<int> EditBuffer::checkedColumns() const {
    std::vector<int> checked = change().columns;
    checked.insert(checked.end(), restsOn_.begin(), restsOn_.end());
    std::sort(checked.begin(), checked.end());
    checked.erase(std::unique(checked.begin(), checked.end()), checked.end());
    return checked;
}

void EditBuffer::cancelAll() {
    // Cancelling tells listeners, which may end other rows' editing.
    const auto rows = pendingRows();
    for (const auto& row : rows)
        if (const auto cancel = row.lock()) (*cancel)();
}
