/*
 * copyTables takes a fresh sink from the target for each schema table, fills it from the source
 * and then finishes it. CountingSource wraps another source with a CountingSink whose running
 * total carries across tables.
 */
#include "db/store/TableCopy.h"

void copyTables(TableSource& from, TableTarget& to) {
    for (const schema::Table& table : schema::kTables) {
        const std::unique_ptr<RowSink> sink = to.writeTable(table);
        from.readTable(table, *sink);
        sink->finish();
    }
}

namespace {

class CountingSink : public RowSink {
public:
    CountingSink(RowSink& sink, qint64& rows, const std::function<void(qint64)>& given)
        : sink_(sink), rows_(rows), given_(given) {}
    void row(std::span<const CellRef> cells) override {
        sink_.row(cells);
        // Every 4096th row is reported. readTable reports again at the end of each table, so the
        // last count is always told.
        if (++rows_ % 4096 == 0 && given_) given_(rows_);
    }
    void finish() override { sink_.finish(); }

private:
    RowSink& sink_;
    qint64& rows_;
    const std::function<void(qint64)>& given_;
};

}  // namespace

void CountingSource::readTable(const schema::Table& table, RowSink& into) {
    CountingSink counted(into, rows_, given_);
    source_.readTable(table, counted);
    if (given_) given_(rows_);
}
