#include "db/access/RowIdentity.h"

#include "db/store/RowStore.h"

QStringList IdentityColumns(const QString& table) {
    // A sales line is one sale of one product on one day: the product and
    // its copied descriptions are never corrected, and a line whose day
    // another program changed is no longer the sale the window showed.
    if (table.compare(QStringLiteral("xsmx"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"),
                QStringLiteral("商品型号"), QStringLiteral("单位"),     QStringLiteral("销售日期")};
    return {};
}

bool SameIdentity(const CellRef& a, const CellRef& b) {
    const bool aNone = a.isNull() || (a.isText() && a.length == 0);
    const bool bNone = b.isNull() || (b.isText() && b.length == 0);
    if (aNone || bNone) return aNone && bNone;
    if (a.isText() || b.isText())
        return a.isText() && b.isText() && QByteArrayView(a.text, a.length) == QByteArrayView(b.text, b.length);
    const double x = a.type == CellType::Real ? a.real : double(a.integer);
    const double y = b.type == CellType::Real ? b.real : double(b.integer);
    return x == y;
}
