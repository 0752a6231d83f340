/*
 * Reports the first way a table's actual columns differ from the wanted ones, or an empty string
 * when they agree. Missing names are checked first, then extra names, so the later order and type
 * checks only see lists that hold the same names.
 */
#include "db/schema/ColumnFault.h"

#include <QStringList>

QString columnFault(const QString& t, const std::vector<ColumnInfo>& wanted, const std::vector<ColumnInfo>& actual) {
    QStringList expected, names;
    for (const ColumnInfo& c : wanted) expected << c.name;
    for (const ColumnInfo& c : actual) names << c.name;

    for (const QString& e : expected)
        if (!names.contains(e)) return "表 " + t + " 缺少列“" + e + "”";
    for (const QString& n : names)
        if (!expected.contains(n)) return "表 " + t + " 多出列“" + n + "”";
    // Example: wanted a,b and actual b,a pass both name checks and stop here with "column 1 should
    // be a, is b".
    for (qsizetype i = 0; i < expected.size(); ++i)
        if (names[i] != expected[i])
            return "表 " + t + " 的第 " + QString::number(i + 1) + " 列应为“" + expected[i] + "”，实为“" + names[i] +
                   "”";
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (actual[i].type.compare(wanted[i].type, Qt::CaseInsensitive) != 0)
            return "表 " + t + " 的列“" + wanted[i].name + "”类型为“" + actual[i].type + "”，应为“" + wanted[i].type +
                   "”";
    }
    return {};
}
