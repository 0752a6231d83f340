#pragma once
// What a grid needs of the data set it shows: rows read by position straight
// from the snapshot, never copied, and a word whenever the rows change.
#include "db/schema/FieldKind.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

// A row that differs between two contents of a data set: the numbers its
// fields held before and hold after (none where a field holds no number);
// `before` is empty for a row that is new, `after` for one that went.
struct ChangedRow {
    std::vector<std::optional<double>> before, after;
};

enum class DataSetEvent {
    Opened,       // rows (re)loaded
    Closed,       // rows dropped
    Moved,        // the current row changed
    Posted,       // a row in editing was written (values changed in place, or an appended row now exists)
    Deleted,      // the current row was removed
    StateChanged  // editing began or was cancelled
};

class DataSetView {
public:
    virtual ~DataSetView() = default;

    virtual bool active() const = 0;
    // False while an open data set has not read its rows yet. A grid leaves
    // such rows alone until it is shown, and then reads them with fetchRows().
    virtual bool rowsHeld() const { return true; }
    // Reads the rows not read yet (see rowsHeld), telling Opened; does
    // nothing when they are held. Errors of the read propagate.
    virtual void fetchRows() {}
    virtual int recordCount() const = 0;   // rows held (0 when closed)
    virtual int currentIndex() const = 0;  // 0-based current row, -1 when there is none
    virtual void moveTo(int index) = 0;    // make row `index` current

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int col) const = 0;
    virtual FieldKind fieldKind(int col) const = 0;
    virtual int fieldIndex(const QString& name) const = 0;  // -1 when absent

    virtual bool cellIsNull(int row, int col) const = 0;
    virtual QString cellText(int row, int col) const = 0;  // the field's ordinary text form
    // ok is false for an empty cell and for a text that is no number.
    virtual double cellNumber(int row, int col, bool* ok = nullptr) const = 0;
    // A date-time cell as its calendar day and time of day, without a time
    // zone; false when the cell holds none.
    virtual bool cellDateTime(int, int, QDate&, QTime&) const { return false; }

    // While a Posted or Deleted notice is told: the row as it was before that
    // change, so that a listener can follow it without reading every row.
    // hasPreviousRow() is false for a row that did not exist before (an
    // append). A data set whose tellsPreviousRow() is false says nothing of
    // the rows before its changes.
    virtual bool tellsPreviousRow() const { return false; }
    virtual bool hasPreviousRow() const { return false; }
    virtual bool previousIsNull(int col) const {
        (void)col;
        return true;
    }
    virtual double previousNumber(int col, bool* ok = nullptr) const {
        (void)col;
        if (ok) *ok = false;
        return 0;
    }

    // Names what the rows hold: two data sets with the same non-empty key
    // hold the same rows, so what a listener worked out from one holds for
    // the other. Empty when unknown.
    virtual QString contentKey() const { return {}; }
    // The rows that differ between the content named `earlierKey` and the
    // rows held now, when the data set knows them (it brought rows it had
    // held up to date); null when it does not.
    virtual const std::vector<ChangedRow>* changesSince(const QString& earlierKey) const {
        (void)earlierKey;
        return nullptr;
    }

    // The sum of `field` over every row, in ten-thousandths (each value
    // rounded to four decimals, then added), when the data set knows it
    // without reading every row; none when it does not.
    virtual std::optional<long double> heldSum(int field) const {
        (void)field;
        return std::nullopt;
    }

    virtual void deleteCurrent() = 0;  // delete the current row from the store

    using Listener = std::function<void(DataSetEvent)>;
    virtual int subscribe(Listener listener) = 0;  // returns a handle for unsubscribe
    virtual void unsubscribe(int handle) = 0;
};
