#pragma once
// The rows a user has marked in a data grid, and the press or drag that is
// marking them. A plain value: the grid asks it what a click, a key or a drag
// over the indicator marks, then moves the data set and repaints itself.
//
// Rows are record positions in data set order. The anchor is the row a Shift
// range starts from: the row last clicked or moved to without Shift.
#include <vector>

namespace grid {

class RowMarks {
public:
    const std::vector<int>& rows() const { return marks_; }  // ascending
    bool has(int row) const;
    bool empty() const { return marks_.empty(); }
    int last() const { return marks_.back(); }  // not when empty

    void clear() { marks_.clear(); }  // the anchor stays
    void reset();                     // other rows: no marks, no anchor, no drag
    void add(int row);
    void remove(int row);
    // Row `row` went from the data set: the rows below it move up.
    void rowDeleted(int row);

    // `row` was made current by a click on a cell or a move by key, from
    // row `from` (-1: none). Ctrl toggles the row (cells only), Shift marks
    // the range from the anchor, otherwise the marks go.
    void cellClicked(int row, int from, bool ctrl, bool shift);
    void keyMoved(int row, int from, bool shift);
    // A press on the indicator at `row`, made current from `from`: it also
    // starts a drag. Shift marks the range from the anchor, Ctrl toggles the
    // row, otherwise that row alone is marked.
    void indicatorPressed(int row, int from, bool ctrl, bool shift);
    // The drag reached `row`: the range from where it started, over what was
    // marked before it. False when no drag is on or it is still on that row.
    bool dragTo(int row);
    void release() { dragAnchor_ = -1; }

private:
    void set(std::vector<int> marks);
    void markRange(int from, int to, const std::vector<int>& base = {});
    void toggle(int row);
    int anchorOr(int from, int row) const;

    std::vector<int> marks_;
    int anchor_ = -1;
    int dragAnchor_ = -1;  // -1: no drag
    int dragRow_ = -1;
    std::vector<int> dragBase_;
};

}  // namespace grid
