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

QStringList keptSumsTriggers(const Table& t) {
    const QString sums = keptSumsTable(t);
    return {sums + "_insert", sums + "_delete", sums + "_update"};
}

namespace {
QString quoted(const Column& c) { return "\"" + QString::fromUtf8(c.name) + "\""; }

QString bound() { return QString::number(tenthousandths::kRoundedBelow, 'f', 1); }
// Beyond it a REAL sum no longer counts every ten-thousandth.
const QString kExactBelow = QStringLiteral("9007199254740992.0");

// A value the sums can count: a number small enough to be rounded.
QString countable(const QString& value) {
    return "(typeof(" + value + ") IN ('real','integer') AND abs(" + value + ") < " + bound() + ")";
}
// A value that keeps them exact: nothing, or a countable number.
QString fits(const QString& value) { return "(" + value + " IS NULL OR " + countable(value) + ")"; }

// A countable value's count of ten-thousandths, by the program's own rule
// step by step: the product, a half away from zero, the fraction cut off.
QString rounded(const QString& value) {
    return "CAST(" + value + " * 10000 + CASE WHEN " + value + " < 0 THEN -0.5 ELSE 0.5 END AS INTEGER)";
}
// Anything else counts nothing (and `fits` marks the sums no longer exact).
QString counted(const QString& value) {
    return "(CASE WHEN " + countable(value) + " THEN " + rounded(value) + " ELSE 0 END)";
}

// The kept row's columns as the lines give them, in its order: the count,
// the exact mark and each number column's sum.
QStringList filledFromLines(const Table& t) {
    QStringList filled{"count(*)"}, fillExact;
    for (const Column& c : t.columns) {
        if (c.kind != FieldKind::Number) continue;
        const QString q = quoted(c);
        // Summed as whole numbers, exactly (a sum past them fails the fill,
        // and the store goes on without): exact when every value is
        // countable and the sum is below the bound.
        const QString sum = "coalesce(sum(CASE WHEN " + countable(q) + " THEN " + rounded(q) + " END), 0)";
        filled << sum;
        fillExact << "count(" + q + ") = count(CASE WHEN " + countable(q) + " THEN 1 END)"
                  << "abs(" + sum + ") < " + kExactBelow;
    }
    filled.insert(1, "(" + fillExact.join(" AND ") + ")");
    return filled;
}
}  // namespace

QString keptCountHolds(const Table& t) {
    return "SELECT (SELECT " + QString::fromUtf8(kKeptRows) + " FROM " + keptSumsTable(t) +
           ") = (SELECT count(*) FROM " + QString::fromUtf8(t.name) + ")";
}

QString keptSumsRefill(const Table& t) {
    QStringList names{QString::fromUtf8(kKeptRows), QString::fromUtf8(kKeptExact)};
    for (const Column& c : t.columns)
        if (c.kind == FieldKind::Number) names << quoted(c);
    return "UPDATE " + keptSumsTable(t) + " SET (" + names.join(", ") + ") = (SELECT " + filledFromLines(t).join(", ") +
           " FROM " + QString::fromUtf8(t.name) + ")";
}

QString keptSumsStatements(const Table& t) {
    const QString table = QString::fromUtf8(t.name);
    const QString sums = keptSumsTable(t);
    const QStringList triggers = keptSumsTriggers(t);
    QStringList columns{QString::fromUtf8(kKeptRows) + " INTEGER NOT NULL",
                        QString::fromUtf8(kKeptExact) + " INTEGER NOT NULL"},
        added{"rows = rows + 1"}, addExact, taken{"rows = rows - 1"}, takeExact, changed, changeExact, watched;
    for (const Column& c : t.columns) {
        if (c.kind != FieldKind::Number) continue;
        const QString q = quoted(c);
        const QString plus = counted("NEW." + q), minus = counted("OLD." + q);
        columns << q + " REAL NOT NULL";
        added << q + " = " + q + " + " + plus;
        addExact << fits("NEW." + q) << "abs(" + q + " + " + plus + ") < " + kExactBelow;
        taken << q + " = " + q + " - " + minus;
        takeExact << fits("OLD." + q) << "abs(" + q + " - " + minus + ") < " + kExactBelow;
        changed << q + " = " + q + " - " + minus + " + " + plus;
        changeExact << fits("OLD." + q) << fits("NEW." + q)
                    << "abs(" + q + " - " + minus + " + " + plus + ") < " + kExactBelow;
        watched << q;
    }
    const QString exact = QString::fromUtf8(kKeptExact);
    const auto keep = [&](const QStringList& set, const QStringList& stillExact) {
        return set.join(", ") + ", " + exact + " = " + exact + " AND " + stillExact.join(" AND ");
    };
    // Triggers left from a table of sums dropped since would refuse every write.
    QString sql = "DROP TABLE IF EXISTS " + sums + ";\n";
    for (const QString& trigger : triggers) sql += "DROP TRIGGER IF EXISTS " + trigger + ";\n";
    sql += "CREATE TABLE " + sums + " (" + columns.join(", ") + ");\n";
    sql += "INSERT INTO " + sums + " SELECT " + filledFromLines(t).join(", ") + " FROM " + table + ";\n";
    sql += "CREATE TRIGGER " + triggers[0] + " AFTER INSERT ON " + table + " BEGIN UPDATE " + sums + " SET " +
           keep(added, addExact) + "; END;\n";
    sql += "CREATE TRIGGER " + triggers[1] + " AFTER DELETE ON " + table + " BEGIN UPDATE " + sums + " SET " +
           keep(taken, takeExact) + "; END;\n";
    sql += "CREATE TRIGGER " + triggers[2] + " AFTER UPDATE OF " + watched.join(", ") + " ON " + table +
           " BEGIN UPDATE " + sums + " SET " + keep(changed, changeExact) + "; END;\n";
    return sql;
}

}  // namespace schema
