#pragma once
// Footer sums of a data grid. A total is held the way a currency total is: each
// value rounded to four decimals and then added exactly, so long columns of
// decimal fractions do not drift.
#include "platform/GridColumn.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

class DataSetView;
enum class DataSetEvent;
struct ChangedRow;

namespace grid {

// The sum of `field` over every row, in ten-thousandths: a whole number held
// in a long double, whose range no figure of a number column can overflow.
// Empty cells and texts that are not numbers add nothing.
long double sumTenThousandths(const DataSetView& dataSet, int field);

// What a value adds to a sum (none: nothing), in ten-thousandths.
long double numberTenThousandths(const std::optional<double>& value);

// SumFormatted: "#0.##"; SumGeneral: the general number text.
QString sumText(long double tenThousandths, GridColumn::Footer kind);

// The footer row's texts of one grid, kept apart from any widget so that the
// footer only reads them: painting never sums and never reads the store.
//
// Changes come one way: the grid passes on each notice of its data set, and
// tells of other rows or other columns by setting them. A row the data set
// tells with its figures before the change is followed at once, even while
// the grid may not read; any other change leaves the sums stale until the
// grid calls update(), which it does whenever it may read the rows.
class FooterSums {
public:
    // Both forget the sums kept for earlier rows.
    void setDataSet(const DataSetView* dataSet);  // not owned
    void setColumns(std::vector<GridColumn> columns);

    void follow(DataSetEvent event);

    bool stale() const { return stale_; }
    // Works out stale sums: from the sums kept for the same rows, from those
    // kept for rows the data set has brought up to date since, or by a pass
    // over every row held.
    void update();

    // As last worked out: empty before the first update.
    QString text(int col) const;

private:
    void resolveFields();
    void apply(const ChangedRow& change);
    void keep();
    void makeTexts();

    const DataSetView* dataSet_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<int> fields_;  // the data set's field per column, resolved at the last update; -1: none
    bool stale_ = true;
    std::vector<long double> sums_;  // in ten-thousandths, per column
    std::vector<QString> texts_;
    // The last sums worked out for rows the data set named by a content key:
    // a data set opened again on the same rows gets them without a pass over
    // every row.
    QString keptKey_;
    std::vector<long double> keptSums_;
};

}  // namespace grid
