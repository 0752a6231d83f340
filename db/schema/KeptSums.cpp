#include "db/schema/KeptSums.h"

#include "core/TenThousandths.h"

#include <QStringList>

namespace schema {

bool keepsSums(const Table& t) { return QByteArrayView(t.name) == "xsmx"; }

QString keptSumsTable(const Table& t) { return QString::fromUtf8(t.name) + "_sums"; }

QString keptSumsTable(QStringView table) {
    const Table* t = findTable(table);
    return t && keepsSums(*t) ? keptSumsTable(*t) : QString();
}

namespace {
QString quoted(const Column& c) { return "\"" + QString::fromUtf8(c.name) + "\""; }

// The value's count of ten-thousandths, by the program's own rule step by
// step: the product, a half away from zero, the fraction cut off; a value
// too large to have a fraction left, its product; nothing, none.
QString counted(const QString& value) {
    const QString scaled = value + " * 10000";
    const QString bound = QString::number(tenthousandths::kRoundedBelow, 'f', 1);
    return "coalesce(CASE WHEN abs(" + value + ") < " + bound + " THEN CAST(" + scaled + " + CASE WHEN " + value +
           " < 0 THEN -0.5 ELSE 0.5 END AS INTEGER) ELSE " + scaled + " END, 0)";
}
}  // namespace

QString keptSumsStatements(const Table& t) {
    const QString table = QString::fromUtf8(t.name);
    const QString sums = keptSumsTable(t);
    QStringList columns{QString::fromUtf8(kKeptRows) + " INTEGER NOT NULL"}, filled{"count(*)"}, added{"rows = rows + 1"},
        taken{"rows = rows - 1"}, changed, watched;
    for (const Column& c : t.columns) {
        if (c.kind != FieldKind::Number) continue;
        const QString q = quoted(c);
        columns << q + " REAL NOT NULL";
        filled << "total(" + counted(q) + ")";
        added << q + " = " + q + " + " + counted("NEW." + q);
        taken << q + " = " + q + " - " + counted("OLD." + q);
        changed << q + " = " + q + " - " + counted("OLD." + q) + " + " + counted("NEW." + q);
        watched << q;
    }
    // Triggers left from a table of sums dropped since would refuse every write.
    QString sql;
    for (const char* event : {"insert", "delete", "update"})
        sql += "DROP TRIGGER IF EXISTS " + sums + "_" + event + ";\n";
    sql += "CREATE TABLE " + sums + " (" + columns.join(", ") + ");\n";
    sql += "INSERT INTO " + sums + " SELECT " + filled.join(", ") + " FROM " + table + ";\n";
    sql += "CREATE TRIGGER " + sums + "_insert AFTER INSERT ON " + table + " BEGIN UPDATE " + sums + " SET " +
           added.join(", ") + "; END;\n";
    sql += "CREATE TRIGGER " + sums + "_delete AFTER DELETE ON " + table + " BEGIN UPDATE " + sums + " SET " +
           taken.join(", ") + "; END;\n";
    sql += "CREATE TRIGGER " + sums + "_update AFTER UPDATE OF " + watched.join(", ") + " ON " + table +
           " BEGIN UPDATE " + sums + " SET " + changed.join(", ") + "; END;\n";
    return sql;
}

}  // namespace schema
