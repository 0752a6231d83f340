/*
 * Keeps the marked rows sorted and free of duplicates, since set, add and remove all preserve that
 * order and has searches it. The anchor is where a Shift range begins. A drag keeps its own anchor
 * (dragAnchor_), the row it last reached (dragRow_) and the marks that stand beneath it
 * (dragBase_).
 */
#include "platform/RowMarks.h"

#include <algorithm>

namespace grid {

// Binary search relies on marks_ staying sorted.
bool RowMarks::has(int row) const { return std::binary_search(marks_.begin(), marks_.end(), row); }

void RowMarks::reset() {
    marks_.clear();
    anchor_ = -1;
    dragAnchor_ = -1;
}

void RowMarks::add(int row) {
    const auto it = std::lower_bound(marks_.begin(), marks_.end(), row);
    if (it == marks_.end() || *it != row) marks_.insert(it, row);
}

void RowMarks::remove(int row) {
    const auto it = std::lower_bound(marks_.begin(), marks_.end(), row);
    if (it != marks_.end() && *it == row) marks_.erase(it);
}

// Marks past the deleted row shift up by one: marks {2,5,7} with row 5 deleted become {2,6}. An
// anchor on that row is lost.
void RowMarks::rowDeleted(int row) {
    if (row < 0) return;
    auto it = std::lower_bound(marks_.begin(), marks_.end(), row);
    if (it != marks_.end() && *it == row) it = marks_.erase(it);
    for (; it != marks_.end(); ++it) --*it;
    if (anchor_ > row) --anchor_;
    else if (anchor_ == row) anchor_ = -1;
}

void RowMarks::cellClicked(int row, int from, bool ctrl, bool shift) {
    if (ctrl) {
        toggle(row);
        anchor_ = row;
    } else if (shift) {
        // The anchor stays put: with anchor 3, a Shift click on 6 marks {3,4,5,6}.
        anchor_ = anchorOr(from, row);
        markRange(anchor_, row);
    } else {
        // A plain click marks no row; it only moves the anchor.
        marks_.clear();
        anchor_ = row;
    }
}

void RowMarks::keyMoved(int row, int from, bool shift) { cellClicked(row, from, false, shift); }

void RowMarks::indicatorPressed(int row, int from, bool ctrl, bool shift) {
    dragRow_ = row;
    if (shift) {
        anchor_ = anchorOr(from, row);
        dragAnchor_ = anchor_;
        dragBase_.clear();
        markRange(anchor_, row);
    } else if (ctrl) {
        dragAnchor_ = row;
        // A Ctrl drag keeps the earlier marks as its base, so its range adds to them.
        dragBase_ = marks_;
        toggle(row);
        anchor_ = row;
    } else {
        dragAnchor_ = row;
        dragBase_.clear();
        set({row});
        anchor_ = row;
    }
}

bool RowMarks::dragTo(int row) {
    // False tells the grid it need not repaint.
    if (dragAnchor_ < 0 || row == dragRow_) return false;
    dragRow_ = row;
    // Each step replaces the last range: with base {1} and anchor 4, dragging to 6 gives
    // {1,4,5,6}, and back to 5 gives {1,4,5}.
    markRange(dragAnchor_, row, dragBase_);
    return true;
}

// Without an anchor a range starts at the row it is extended from.
int RowMarks::anchorOr(int from, int row) const { return anchor_ >= 0 ? anchor_ : from >= 0 ? from : row; }

// Sorts and removes duplicates, so any input keeps the order has needs.
void RowMarks::set(std::vector<int> marks) {
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    marks_ = std::move(marks);
}

void RowMarks::markRange(int from, int to, const std::vector<int>& base) {
    if (from > to) std::swap(from, to);
    std::vector<int> marks = base;
    // Negative rows, such as a -1 from, are skipped.
    for (int row = std::max(0, from); row <= to; ++row) marks.push_back(row);
    set(std::move(marks));
}

void RowMarks::toggle(int row) {
    if (has(row)) remove(row);
    else add(row);
}

}  // namespace grid
