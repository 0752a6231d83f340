#pragma once
// The first way a table's columns differ from what the program needs, in the
// words both store checks use.
#include <QString>
#include <vector>

struct ColumnInfo {
    QString name;
    QString type;
};

// Missing columns first, then extra ones, then one out of order, then a
// type that differs (compared without regard to case); empty when they agree.
QString columnFault(const QString& table, const std::vector<ColumnInfo>& expected,
                    const std::vector<ColumnInfo>& actual);
