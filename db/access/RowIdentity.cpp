#include "db/access/RowIdentity.h"

QStringList IdentityColumns(const QString& table)
{
    // A sales line is one sale of one product on one day: the product and
    // its copied descriptions are never corrected, and a line whose day
    // another program changed is no longer the sale the window showed.
    if (table.compare(QStringLiteral("xsmx"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"),
                QStringLiteral("商品型号"), QStringLiteral("单位"),     QStringLiteral("销售日期")};
    return {};
}
