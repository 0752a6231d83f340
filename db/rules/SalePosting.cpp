#include "db/rules/SalePosting.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "core/Errors.h"
#include "core/ExactFigure.h"
#include "db/store/Store.h"
#include "core/NumberText.h"

#include <optional>

namespace {

long double N(const QString& text) { return StrToFloat(text); }
QString T(long double value) { return FloatToStr(value); }

QString field(TADOQuery& q, const char* name) { return q.FieldByName(QString::fromUtf8(name)).AsString(); }
void set(TADOQuery& q, const char* name, const QString& text) {
    q.ColumnByName(QString::fromUtf8(name)).SetAsString(text);
}

// The line's number texts are checked as its columns would take them, in the
// order they are set, so a text that is no number fails with the column's own
// message before anything is written.
void checkLine(TADOQuery& lines, const SalesLineTexts& line) {
    lines.ColumnByName(QStringLiteral("销售单价")).CheckString(line.price);
    lines.ColumnByName(QStringLiteral("销售数量")).CheckString(line.quantity);
    lines.ColumnByName(QStringLiteral("销售金额")).CheckString(line.amount);
    // A figure past what the books hold exactly would be stored as another.
    CheckEnteredFigure(QStringLiteral("销售单价"), line.price);
    CheckEnteredFigure(QStringLiteral("销售数量"), line.quantity);
    CheckEnteredFigure(QStringLiteral("销售金额"), line.amount);
}

void checkAmount(const char* what, const QString& text) {
    long double value = 0;
    if (!TryTextToFloat(text, value)) throw EConvertError(FigureBeyondBooks(QString::fromUtf8(what)));
    CheckAmount(QString::fromUtf8(what), value);
}

// What a sale or a correction works out from figures held exactly may still
// overflow what the books hold: the line's profit and the product's totals.
void checkWorkedOut(const QString& profit, const ProductTotals& t) {
    checkAmount("销售利润", profit);
    checkAmount("销售数量", t.soldQuantity);
    checkAmount("销售金额", t.soldAmount);
    checkAmount("销售利润", t.profit);
    checkAmount("库存数量", t.stockQuantity);
    checkAmount("库存金额", t.stockAmount);
}

void fillLine(TADOQuery& lines, const SalesLineTexts& line, const QString& profit) {
    set(lines, "商品编号", line.code);
    set(lines, "商品名称", line.name);
    set(lines, "商品规格", line.size);
    set(lines, "商品型号", line.model);
    set(lines, "单位", line.unit);
    lines.ColumnByName(QStringLiteral("销售日期")).SetAsDate(line.date);
    set(lines, "销售单价", line.price);
    set(lines, "销售数量", line.quantity);
    set(lines, "销售金额", line.amount);
    set(lines, "销售利润", profit);
    set(lines, "客户姓名", line.customer);
    set(lines, "联系电话", line.phone);
    set(lines, "详细地址", line.address);
    set(lines, "备注", line.remark);
}

// What a sale's or a correction's totals are reckoned from. The row is read
// again and held inside the transaction, so these always still hold; the
// check stays as a guard should a row ever be written without that read.
const QStringList kTotalsComputedFrom = {QStringLiteral("进货单价"), QStringLiteral("销售数量"),
                                         QStringLiteral("销售金额"), QStringLiteral("库存数量")};

void fillTotals(TADOQuery& products, const ProductTotals& totals) {
    set(products, "销售数量", totals.soldQuantity);
    set(products, "销售金额", totals.soldAmount);
    set(products, "销售利润", totals.profit);
    set(products, "库存数量", totals.stockQuantity);
    set(products, "库存金额", totals.stockAmount);
}

std::shared_ptr<Store> handleOf(TADOQuery& q) {
    if (!q.connection()) throw EDatabaseError(QStringLiteral("查询没有连接到数据库"));
    return q.connection()->handle();
}

// One transaction over the file both queries write to. The windows' queries
// share one handle per file; should they ever sit on two, each gets its own.
class BothRows {
public:
    BothRows(TADOQuery& first, TADOQuery& second) {
        auto a = handleOf(first);
        auto b = handleOf(second);
        first_.emplace(a);
        if (b != a) second_.emplace(b);
    }
    void commit() {
        if (second_) second_->commit();
        first_->commit();
    }

private:
    std::optional<StoreTransaction> first_, second_;
};

// The product row as it is stored now, in the snapshot and held for the
// transaction. A product another till deleted cannot be written.
void readProductAgain(TADOQuery& products, const QString& outcome) {
    if (!products.Resync()) throw ERecordChanged("该商品已被其他窗口或程序删除，" + outcome, true);
}

// The window showed a stock worked out from a 库存数量 of `stockBefore`. A
// stock another till changed since must still cover the quantity, checked
// as the quantity's own check does while typing; one that did not change
// is left to that check, as ever.
template <class Shown>
void checkStock(const QString& stockBefore, const QString& stockNow, Shown shownNow, const QString& quantity) {
    if (stockNow == stockBefore) return;
    const QString shown = shownNow();
    if (N(quantity) > N(shown)) throw EStockShort(shown);
}

}  // namespace

QString LineProfit(const SalesLineTexts& line, const QString& purchasePrice) {
    const long double amount = N(line.amount);
    const long double quantity = N(line.quantity);
    const long double price = N(purchasePrice);
    return T(amount - quantity * price);
}

QString StockShownForSale(TADOQuery& products) { return Normalize2(field(products, "库存数量")); }

QString StockShownForCorrection(TADOQuery& lines, TADOQuery& products) {
    return Normalize2(T(N(field(products, "库存数量")) + N(field(lines, "销售数量"))));
}

ProductTotals TotalsAfterSale(TADOQuery& products, const QString& quantity, const QString& amount) {
    // Each figure is read as the row would show it once the ones before are written.
    ProductTotals t;
    t.soldQuantity = T(N(quantity) + N(field(products, "销售数量")));
    t.soldAmount = T(N(amount) + N(field(products, "销售金额")));
    const long double purchasePrice = N(field(products, "进货单价"));
    t.profit = T(N(t.soldAmount) - N(t.soldQuantity) * purchasePrice);
    t.stockQuantity = T(N(field(products, "库存数量")) - N(quantity));
    t.stockAmount = T(N(t.stockQuantity) * purchasePrice);
    return t;
}

ProductTotals TotalsAfterCorrection(TADOQuery& products, const QString& soldWithout, const QString& amountWithout,
                                    const QString& oldQuantity, const QString& quantity, const QString& amount) {
    ProductTotals t;
    t.soldQuantity = T(N(quantity) + N(soldWithout));
    t.soldAmount = T(N(amount) + N(amountWithout));
    const long double purchasePrice = N(field(products, "进货单价"));
    t.profit = T(N(t.soldAmount) - N(t.soldQuantity) * purchasePrice);
    t.stockQuantity = T(N(field(products, "库存数量")) + N(oldQuantity) - N(quantity));
    t.stockAmount = T(N(t.stockQuantity) * purchasePrice);
    return t;
}

void PostSale(TADOQuery& lines, const SalesLineTexts& line, TADOQuery& products) {
    checkLine(lines, line);
    const QString stockBefore = field(products, "库存数量");

    BothRows tx(lines, products);
    readProductAgain(products, QStringLiteral("销售没有保存"));
    // Every figure before the first write, so a text that is no number
    // leaves nothing half-written.
    const QString profit = LineProfit(line, Normalize2(field(products, "进货单价")));
    checkStock(
        stockBefore, field(products, "库存数量"), [&] { return StockShownForSale(products); }, line.quantity);
    const ProductTotals totals = TotalsAfterSale(products, line.quantity, line.amount);
    checkWorkedOut(profit, totals);

    // Appended at the end; rows the window has not read yet stay unread.
    lines.Append();
    fillLine(lines, line, profit);
    lines.Post();
    products.Edit();
    products.RestOn(kTotalsComputedFrom);
    fillTotals(products, totals);
    products.Post();
    tx.commit();
}

void PostCorrection(TADOQuery& lines, const SalesLineTexts& line, TADOQuery& products) {
    checkLine(lines, line);
    const QString stockBefore = field(products, "库存数量");
    const QString oldQuantity = field(lines, "销售数量");
    const QString oldAmount = field(lines, "销售金额");

    BothRows tx(lines, products);
    readProductAgain(products, QStringLiteral("本次修改没有保存"));
    // The product's sales without the old line, to two decimals as the
    // correction window holds them, from the product as it is now.
    const QString soldWithout = Normalize2(T(N(field(products, "销售数量")) - N(oldQuantity)));
    const QString amountWithout = Normalize2(T(N(field(products, "销售金额")) - N(oldAmount)));
    const QString profit = LineProfit(line, Normalize2(field(products, "进货单价")));
    checkStock(
        stockBefore, field(products, "库存数量"), [&] { return StockShownForCorrection(lines, products); },
        line.quantity);
    const ProductTotals totals =
        TotalsAfterCorrection(products, soldWithout, amountWithout, oldQuantity, line.quantity, line.amount);
    checkWorkedOut(profit, totals);

    // The line itself rests on what was read of it: two tills correcting
    // one line is a conflict the user settles.
    lines.Edit();
    lines.RestOn({QStringLiteral("销售数量")});
    fillLine(lines, line, profit);
    lines.Post();
    products.Edit();
    products.RestOn(kTotalsComputedFrom);
    fillTotals(products, totals);
    products.Post();
    tx.commit();
}
