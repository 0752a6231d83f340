#include "db/store/TableCopy.h"

void copyTables(TableSource& from, TableTarget& to) {
    for (const schema::Table& table : schema::kTables) {
        const std::unique_ptr<RowSink> sink = to.writeTable(table);
        from.readTable(table, *sink);
        sink->finish();
    }
}
