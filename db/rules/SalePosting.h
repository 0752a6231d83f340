#pragma once
// Writing a sale or the correction of a sales line. The line and its
// product's running totals reach the store together or not at all. What the
// user decided (the product, the line's date, price, quantity, amount and
// customer) is taken as given; the product's new totals and the line's
// profit are worked out inside the write's transaction from the product row
// as it is stored then, read again and held until the transaction ends, so
// another till's sale in between is counted, never refused.
#include "core/Errors.h"

#include <QDate>
#include <QString>

class TADOQuery;

// One sales line as the sale window holds it. Numbers are texts; the price
// is copied as it is and may be empty.
struct SalesLineTexts {
    QString code, name, size, model, unit;
    QDate date;
    QString price, quantity, amount;
    QString customer, phone, address, remark;
};

// The five figures of a product row that a sale or a correction rewrites.
struct ProductTotals {
    QString soldQuantity;   // 销售数量
    QString soldAmount;     // 销售金额
    QString profit;         // 销售利润
    QString stockQuantity;  // 库存数量
    QString stockAmount;    // 库存金额
};

// The quantity no longer fits the stock, which another till changed since the
// window showed it; the stock is as the window shows it now.
class EStockShort : public EDatabaseError {
public:
    explicit EStockShort(QString shownStock)
        : EDatabaseError(QStringLiteral("库存不足，请重新输入！")), stock_(std::move(shownStock)) {}
    const QString& stock() const { return stock_; }

private:
    QString stock_;
};

// amount − quantity × purchase price (the product's 进货单价 to two decimals),
// as general number text. A text that is no number throws EConvertError.
QString LineProfit(const SalesLineTexts& line, const QString& purchasePrice);

// The current row of `products` once `quantity` more of it is sold for
// `amount`. Its profit is recomputed from the new totals and its own 进货单价.
ProductTotals TotalsAfterSale(TADOQuery& products, const QString& quantity, const QString& amount);

// The current row of `products` once a line of `oldQuantity` is corrected to
// `quantity` for `amount`. `soldWithout` and `amountWithout` are the product's
// sales totals with the old line taken out. The stock gets the old quantity
// back and loses the new one; the purchase figures stay as they are.
ProductTotals TotalsAfterCorrection(TADOQuery& products, const QString& soldWithout, const QString& amountWithout,
                                    const QString& oldQuantity, const QString& quantity, const QString& amount);

// What the sale window shows as the stock of the current row of `products`,
// and what the correction window shows for the current row of `lines`: the
// product's 库存数量 with the line's own quantity back.
QString StockShownForSale(TADOQuery& products);
QString StockShownForCorrection(TADOQuery& lines, TADOQuery& products);

// Appends `line` to `lines` (after its last row) and writes the sale into the
// current row of `products`, both or neither. The product row is read again
// first (the snapshot takes it); when its stock changed since it was read and
// no longer covers the quantity, EStockShort and nothing is written. A
// product that is gone is refused with ERecordChanged.
void PostSale(TADOQuery& lines, const SalesLineTexts& line, TADOQuery& products);

// Rewrites the current row of `lines` with `line` and re-derives the totals
// of the current row of `products` from the old and the new figures, both or
// neither. The old figures are the ones the line holds until then; the line
// is written only while it still holds what was read (ERecordChanged). The
// product row is read again first, as for a sale, and its stock checked the
// same way against the stock the correction window shows.
void PostCorrection(TADOQuery& lines, const SalesLineTexts& line, TADOQuery& products);
