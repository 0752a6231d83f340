// 销售: the new sales line and the product's new totals, written together.
#include "sales/XsspUnit.h"

#include "db/rules/SalePosting.h"
#include "platform/Platform.h"
#include "core/NumberText.h"
#include "sales/ReceiptDesk.h"
#include "sales/XsmxUnit.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

SalesLineTexts TXsspForm::lineTexts() const {
    SalesLineTexts line;
    line.code = Label18->text();
    line.name = Label19->text();
    line.size = Label20->text();
    line.model = Label21->text();
    line.unit = Label22->text();
    line.date = DateTimePicker1->date();
    line.price = Edit1->text();
    line.quantity = Edit2->text();
    line.amount = Edit4->text();
    line.customer = Edit5->text();
    line.phone = Edit6->text();
    line.address = Edit7->text();
    line.remark = Edit8->text();
    return line;
}

bool TXsspForm::takeDate() {
    if (DateTimePicker1->takeTypedDate()) return true;
    platform::notice(this, QStringLiteral("销售日期不是有效的日期，请重新输入！"));
    DateTimePicker1->setFocus();
    return false;
}

void TXsspForm::refuseQuantity(const QString& stock) {
    Edit3->setText(stock);
    Edit2->setText(QStringLiteral("1"));
    if (!Edit1->text().isEmpty()) Edit4->setText(amountFor(Edit2->text()));
    platform::notice(this, QStringLiteral("库存不足，请重新输入！"));
}

void TXsspForm::catchUpSale() {
    TADOQuery& product = products_;
    // Only a row the refused command left unread needs reading; a failure
    // here leaves the window as it was, and the first error is the one told.
    try {
        if (product.state() == TADOQuery::State::Browse && !product.Resync()) {
            // Gone meanwhile: the grid's current row is another product now.
            close();
            return;
        }
        const QString stock = StockShownForSale(product);
        const QString purchasePrice = Normalize2(product.FieldByName(QStringLiteral("进货单价")).AsString());
        Edit3->setText(stock);
        Edit9->setText(purchasePrice);
    } catch (const EJxcError&) {}
}

void TXsspForm::SpeedButton1Click() {
    // The line goes through the sales detail window's query, so its grid has
    // it already; the product row through the main grid's own query, whose
    // snapshot takes the row as the sale found it.
    if (!takeDate()) return;
    try {
        PostSale(detail_.ADOQuery1, lineTexts(), products_);
    } catch (const EStockShort& e) {
        catchUpSale();
        refuseQuantity(e.stock());
        return;
    } catch (const ERecordChanged& e) {
        // The product is gone: there is nothing left to sell.
        if (e.gone()) close();
        else catchUpSale();
        throw;
    } catch (const EConnectionLost&) {
        // The server is out of reach or was given up on: asking it for the
        // current figures now would only wait again. The window stays as typed.
        throw;
    } catch (const EJxcError&) {
        // The window stays as typed, so the same sale can be tried again.
        catchUpSale();
        throw;
    }
    // The line goes on the till's next receipt (printed now when the
    // settings say so). The sale is saved whatever happens to its receipt.
    try {
        const SalesLineTexts line = lineTexts();
        ReceiptDesk->sold(this, {detail_.ADOQuery1.InsertedKey(), line.code, line.date});
    } catch (const EJxcError& e) {
        platform::notice(this, "销售已经保存，但小票没有打印：" + e.message());
    }
    // Shown over the window, which closes once it is acknowledged.
    platform::notice(this, QStringLiteral("销售商品成功！"));
    close();
}
