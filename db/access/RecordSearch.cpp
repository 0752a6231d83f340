/*
 * Builds the grid queries that filter the product or sales detail table by text fields or by a
 * date range, or show it whole.
 */
#include "db/access/RecordSearch.h"

#include "db/access/ADOQuery.h"
#include "core/Regional.h"
#include "db/access/mylib.h"

SearchTable productSearch() {
    return {QStringLiteral("jxc"),
            {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"),
             QStringLiteral("商品型号"), QStringLiteral("供货厂商"), QStringLiteral("供货电话")},
            QStringLiteral("进货日期")};
}

SearchTable salesSearch() {
    return {QStringLiteral("xsmx"),
            {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"),
             QStringLiteral("商品型号"), QStringLiteral("客户姓名"), QStringLiteral("联系电话")},
            QStringLiteral("销售日期")};
}

void TextSearch(TADOQuery& query, const SearchTable& table, const QStringList& texts) {
    // The always-true start lets each filter be joined with "and".
    QString sql = "select * from " + table.table + " where 商品编号<>''";
    query.clearParameters();
    // Texts or columns past the shorter list are ignored; e.g. texts {"A1","","x"} bind :p1=%A1%
    // and :p3=%x%, skipping :p2.
    for (qsizetype i = 0; i < table.columns.size() && i < texts.size(); ++i) {
        if (texts[i].isEmpty()) continue;
        const QString name = ":p" + QString::number(i + 1);
        sql += " and " + table.columns[i] + " like " + name;
        query.setParameter(name, QString('%' + texts[i] + '%'));
    }
    OpenSql(query, sql);
}

void DateSearch(TADOQuery& query, const SearchTable& table, const QDate& from, const QDate& to) {
    query.Close();
    query.SQL.Clear();
    // The dates are written in the regional short format between # marks, as the desktop
    // database's date literals.
    query.SQL.Add("select * from " + table.table + " where [" + table.dateColumn + "] between #" +
                  regional::formatShortDate(from) + "# ");
    query.SQL.Add("and #" + regional::formatShortDate(to) + "#");
    query.Open();
}

void ShowAll(TADOQuery& query, const SearchTable& table) { OpenSql(query, "select * from " + table.table); }
