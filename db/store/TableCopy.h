#pragma once
// Whole tables moving from one store to another: a shop's books onto its
// server, a server's books into a backup file, sample books into either.
// One backend reads its tables as rows, the other writes the rows it is
// given; neither knows the other.
#include "db/schema/Schema.h"
#include "db/store/RowStore.h"

#include <functional>
#include <memory>
#include <span>

// Takes one table's rows, in row key order: the key, then a cell per column
// in store order. Texts are valid during the call only.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(std::span<const CellRef> cells) = 0;
    // Every row was given. A sink dropped before this writes nothing more.
    virtual void finish() = 0;
};

// Books read table by table, all as of one moment.
class TableSource {
public:
    virtual ~TableSource() = default;
    // Gives every row of `table` to `into`, in row key order (not finish()).
    virtual void readTable(const schema::Table& table, RowSink& into) = 0;
};

// Books written table by table.
class TableTarget {
public:
    virtual ~TableTarget() = default;
    virtual std::unique_ptr<RowSink> writeTable(const schema::Table& table) = 0;
};

// Every row of the three tables, with their keys.
void copyTables(TableSource& from, TableTarget& to);

// `source` as it is, telling `given` how many rows it has given so far,
// every few thousand rows (for a bar on a terminal).
class CountingSource : public TableSource {
public:
    CountingSource(TableSource& source, std::function<void(qint64 rows)> given)
        : source_(source), given_(std::move(given)) {}
    void readTable(const schema::Table& table, RowSink& into) override;

private:
    TableSource& source_;
    std::function<void(qint64)> given_;
    qint64 rows_ = 0;
};
