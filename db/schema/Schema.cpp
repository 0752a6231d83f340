#include "db/schema/Schema.h"

#include "db/schema/KeptSums.h"

#include <QStringList>

namespace schema {

const char* declaredType(FieldKind kind) {
    switch (kind) {
        case FieldKind::Text:
            return "TEXT";
        case FieldKind::Number:
            return "REAL";
        case FieldKind::DateTime:
            return "DATETIME";
    }
    // Reached only for a value outside the enum's three kinds; text is the fallback.
    return "TEXT";
}

QString kindCondition(const Column& c) {
    const QString q = "\"" + QString::fromUtf8(c.name) + "\"";
    switch (c.kind) {
        case FieldKind::Number:
            // Null passes, so a number column may be left empty.
            return "typeof(" + q + ") IN ('real','integer','null')";
        case FieldKind::DateTime:
            // The GLOB fixes only the shape, a digit in each place, so an impossible month such as
            // 13 still passes.
            return q + " IS NULL OR (typeof(" + q + ")='text' AND " + q +
                   " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')";
        case FieldKind::Text:
            break;
    }
    return {};
}

QString storedKindCondition(const Column& c) {
    // Text columns carry no CHECK, so only this condition tells stored values of another type
    // apart.
    if (c.kind == FieldKind::Text) {
        const QString q = "\"" + QString::fromUtf8(c.name) + "\"";
        return "typeof(" + q + ") IN ('text','null')";
    }
    return kindCondition(c);
}

QString columnDefinition(const Column& c) {
    QString def = "\"" + QString::fromUtf8(c.name) + "\" " + declaredType(c.kind);
    if (const QString cond = kindCondition(c); !cond.isEmpty()) def += " CHECK (" + cond + ")";
    return def;
}

QString createStatements(bool keptSums) {
    QString sql = "PRAGMA application_id = " + QString::number(kApplicationId) + ";\n";
    sql += "PRAGMA user_version = " + QString::number(kUserVersion) + ";\n";
    for (const Table& t : kTables) sql += createTableStatements(t);
    // Every column of that row starts null, so the threshold has no value until one is set.
    sql += "INSERT INTO kcbj DEFAULT VALUES;\n";
    for (const Table& t : kTables)
        if (keptSums && keepsSums(t)) sql += keptSumsStatements(t);
    return sql;
}

QString indexStatements(const Table& t) {
    const QString name = QString::fromUtf8(t.name);
    if (name == "xsmx")
        return "CREATE INDEX xsmx_date_amount ON xsmx(\"销售日期\", \"销售金额\");\n"
               "CREATE INDEX xsmx_code ON xsmx(\"商品编号\");\n";
    if (name == "jxc") return "CREATE INDEX jxc_code ON jxc(\"商品编号\");\n";
    // A sales line finds its receipt, and a receipt its lines.
    if (name == "xpmx")
        return "CREATE INDEX xpmx_line ON xpmx(\"行号\");\n"
               "CREATE INDEX xpmx_receipt ON xpmx(\"小票号\");\n";
    return {};
}

QString createTableStatements(const Table& t) {
    QStringList defs;
    for (const Column& c : t.columns) defs << columnDefinition(c);
    return "CREATE TABLE " + QString::fromUtf8(t.name) + " (\n  " + defs.join(",\n  ") + "\n);\n" + indexStatements(t);
}

const Table* findTable(QStringView name) {
    for (const Table& t : kTables)
        if (name.compare(QString::fromUtf8(t.name), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

QByteArray keyedColumnList(const Table& t) {
    QByteArray list = "rowid";
    for (const Column& c : t.columns) list += ", \"" + QByteArray(c.name) + "\"";
    return list;
}

}  // namespace schema
