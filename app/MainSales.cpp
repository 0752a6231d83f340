// The main window's sales commands: sell the current product.
#include "app/MainUnit.h"

#include "db/rules/SalePosting.h"
#include "platform/Platform.h"
#include "core/NumberText.h"
#include "sales/ReceiptDesk.h"
#include "sales/XsspUnit.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace {

// Fills the sale window from the product query's current row and shows it.
// The discount keeps what it showed last time, in either mode.
void sellCurrentProduct(TMainForm* main) {
    TADOQuery& product = main->ADOQuery1;
    if (product.RecordCount() <= 0) {
        platform::notice(main, QStringLiteral("商品记录为空，请新增商品！"));
        return;
    }
    auto text = [&product](const char* field) { return product.FieldByName(QString::fromUtf8(field)).AsString(); };
    TXsspForm* sale = XsspForm;
    sale->setSaleMode();
    sale->Label18->setText(text("商品编号"));
    sale->Label19->setText(text("商品名称"));
    sale->Label20->setText(text("商品规格"));
    sale->Label21->setText(text("商品型号"));
    sale->Label22->setText(text("单位"));
    sale->DateTimePicker1->setDate(sale->today());
    sale->Edit1->setText(QStringLiteral("0"));
    sale->Edit2->setText(QStringLiteral("1"));
    sale->Edit3->setText(StockShownForSale(product));
    sale->Edit4->setText(QStringLiteral("0"));
    for (QLineEdit* e : {sale->Edit5, sale->Edit6, sale->Edit7, sale->Edit8}) e->clear();
    sale->Edit9->setText(Normalize2(text("进货单价")));
    platform::showModal(sale);
}

}  // namespace

void TMainForm::SpeedButton9Click() { sellCurrentProduct(this); }
void TMainForm::N4Click() { sellCurrentProduct(this); }
void TMainForm::N21Click() { sellCurrentProduct(this); }
void TMainForm::DBGridEh1DblClick() { sellCurrentProduct(this); }
void TMainForm::DBGridEh1KeyPress() {
    XsspForm->setStartAtPrice(true);
    const bool scanned = std::exchange(scanRoad_, false);
    sellCurrentProduct(this);
    XsspForm->setStartAtPrice(false);
    // At the counter the next scan comes at once: the keyboard is back in
    // 商品编号 with the last code selected, whether the sale was made or not.
    if (scanned) {
        Edit1->setFocus(Qt::OtherFocusReason);
        Edit1->selectAll();
    }
}

void TMainForm::SpeedButton12Click() { ReceiptDesk->printPending(this); }
void TMainForm::N31Click() { ReceiptDesk->printPending(this); }
