#pragma once
// The row in editing: the cells set so far over the snapshot's row, and the
// columns its post rests on besides those it changes. While a row is in
// editing it can be cancelled from anywhere (cancelAll), so that a failed
// command never leaves a half-filled row for a later move to post.
#include "db/store/RowStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EditBuffer {
public:
    // A row of `columns` cells, none set yet; `cancel` is what cancelAll
    // runs for it while it is in editing.
    void begin(int columns, std::function<void()> cancel);
    // No row in editing.
    void reset();

    bool modified() const { return modified_; }
    // The cell set for `col`, or null where the snapshot's row shows through.
    const CellValue* cell(int col) const;
    void set(int col, CellValue value);
    void restOn(int col) { restsOn_.push_back(col); }

    // What a post writes: the columns set, ascending, and their values.
    struct Change {
        std::vector<int> columns;
        std::vector<CellValue> values;
    };
    Change change() const;
    // What the post of an edit rests on: the columns it changes and those
    // the row was computed from, each once, ascending.
    std::vector<int> checkedColumns() const;

    // Cancels every row in editing in the process.
    static void cancelAll();

private:
    std::vector<std::optional<CellValue>> cells_;
    std::vector<int> restsOn_;
    bool modified_ = false;
    std::shared_ptr<std::function<void()>> pending_;  // what cancelAll holds weakly
};
