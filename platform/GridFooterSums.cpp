#include "platform/GridFooterSums.h"

#include "db/store/DataSet.h"
#include "core/NumberText.h"
#include "core/TenThousandths.h"

#include <algorithm>
#include <cmath>

namespace grid {

namespace {

long double scaled(double value, bool ok) { return ok ? tenthousandths::of(value) : 0; }

bool hasField(const DataSetView& dataSet, int field) {
    return dataSet.active() && field >= 0 && field < dataSet.fieldCount();
}

long double rowTenThousandths(const DataSetView& dataSet, int row, int field) {
    // An empty cell reads as no number: one read of the cell, not two.
    bool ok = false;
    const double value = dataSet.cellNumber(row, field, &ok);
    return scaled(value, ok);
}

std::optional<double> numberOrNone(double value, bool ok) { return ok ? std::optional<double>(value) : std::nullopt; }

bool isSum(const GridColumn& column) {
    return column.footer == GridColumn::SumFormatted || column.footer == GridColumn::SumGeneral;
}

}  // namespace

long double numberTenThousandths(const std::optional<double>& value) { return value ? scaled(*value, true) : 0; }

long double sumTenThousandths(const DataSetView& dataSet, int field) {
    long double total = 0;
    if (!hasField(dataSet, field)) return 0;
    for (int row = 0, rows = dataSet.recordCount(); row < rows; ++row) total += rowTenThousandths(dataSet, row, field);
    return total;
}

QString sumText(long double tenThousandths, GridColumn::Footer kind) {
    const long double value = tenThousandths / 10000.0L;
    return kind == GridColumn::SumGeneral ? FloatToStr(value) : FormatFloat0_00(value);
}

void FooterSums::setDataSet(const DataSetView* dataSet) {
    dataSet_ = dataSet;
    keptKey_.clear();
    keptSums_.clear();
    stale_ = true;
}

void FooterSums::setColumns(std::vector<GridColumn> columns) {
    columns_ = std::move(columns);
    keptKey_.clear();
    keptSums_.clear();
    stale_ = true;
}

// A row written or deleted is followed from what the data set tells of it
// while it tells the notice: the sums lose what the row held before and gain
// what it holds now, so a sale costs the same at a million rows as at ten.
void FooterSums::follow(DataSetEvent event) {
    switch (event) {
        case DataSetEvent::Opened:
        case DataSetEvent::Closed:
            stale_ = true;
            return;
        case DataSetEvent::Posted:
        case DataSetEvent::Deleted:
            break;
        case DataSetEvent::Moved:
        case DataSetEvent::StateChanged:
            return;
    }
    if (stale_ || !dataSet_ || !dataSet_->tellsPreviousRow() || sums_.size() != columns_.size()) {
        stale_ = true;
        return;
    }
    // The row now: the current one after a write, none after a deletion.
    const bool held = dataSet_->active() && dataSet_->rowsHeld();
    const int row = event == DataSetEvent::Posted && held ? dataSet_->currentIndex() : -1;
    const bool after = row >= 0 && row < dataSet_->recordCount();
    ChangedRow change;
    const size_t fieldCount = size_t(std::max(0, dataSet_->fieldCount()));
    if (dataSet_->hasPreviousRow()) change.before.resize(fieldCount);
    if (after) change.after.resize(fieldCount);
    for (size_t i = 0; i < columns_.size(); ++i) {
        const int field = fields_[i];
        if (!isSum(columns_[i]) || !hasField(*dataSet_, field)) continue;
        bool ok = false;
        if (!change.before.empty() && !dataSet_->previousIsNull(field)) {
            const double value = dataSet_->previousNumber(field, &ok);
            change.before[size_t(field)] = numberOrNone(value, ok);
        }
        if (after) {
            const double value = dataSet_->cellNumber(row, field, &ok);
            change.after[size_t(field)] = numberOrNone(value, ok);
        }
    }
    apply(change);
    keep();
    makeTexts();
}

void FooterSums::update() {
    if (!stale_) return;
    resolveFields();
    const QString key = dataSet_ && dataSet_->active() ? dataSet_->contentKey() : QString();
    const bool kept = !key.isEmpty() && !keptKey_.isEmpty() && keptSums_.size() == columns_.size();
    const std::vector<ChangedRow>* changes = kept && key != keptKey_ ? dataSet_->changesSince(keptKey_) : nullptr;
    if (kept && key == keptKey_) {
        sums_ = keptSums_;
    } else if (changes) {
        // The rows summed last, brought up to date by a few rows.
        sums_ = keptSums_;
        for (const ChangedRow& change : *changes) apply(change);
        keep();
    } else {
        sums_.assign(columns_.size(), 0);
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (!isSum(columns_[i]) || !dataSet_) continue;
            // Rows read by their keys were summed on the way: their cells
            // need not all be read for it.
            const std::optional<long double> held =
                hasField(*dataSet_, fields_[i]) ? dataSet_->heldSum(fields_[i]) : std::nullopt;
            sums_[i] = held ? *held : sumTenThousandths(*dataSet_, fields_[i]);
        }
        keep();
    }
    stale_ = false;
    makeTexts();
}

QString FooterSums::text(int col) const {
    return col >= 0 && col < int(texts_.size()) ? texts_[size_t(col)] : QString();
}

void FooterSums::resolveFields() {
    fields_.assign(columns_.size(), -1);
    if (!dataSet_ || !dataSet_->active()) return;
    for (size_t i = 0; i < columns_.size(); ++i) fields_[i] = dataSet_->fieldIndex(columns_[i].field);
}

// A changed row's old figures go out of the sums and its new ones come in.
void FooterSums::apply(const ChangedRow& change) {
    for (size_t i = 0; i < columns_.size(); ++i) {
        const int field = fields_[i];
        if (!isSum(columns_[i]) || field < 0) continue;
        if (size_t(field) < change.before.size()) sums_[i] -= numberTenThousandths(change.before[size_t(field)]);
        if (size_t(field) < change.after.size()) sums_[i] += numberTenThousandths(change.after[size_t(field)]);
    }
}

void FooterSums::keep() {
    // A closed data set names no rows: the sums of the last ones stay.
    if (dataSet_ && !dataSet_->active()) return;
    keptKey_ = dataSet_ ? dataSet_->contentKey() : QString();
    keptSums_ = sums_;
}

void FooterSums::makeTexts() {
    texts_.assign(columns_.size(), QString());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const GridColumn& column = columns_[i];
        if (column.footer == GridColumn::StaticText) texts_[i] = column.footerText;
        else if (isSum(column)) texts_[i] = sumText(sums_[i], column.footer);
    }
}

}  // namespace grid
