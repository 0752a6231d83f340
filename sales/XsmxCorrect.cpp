// 修改: the sale window, switched to correction mode, filled from the current
// sales line and its product.
#include "sales/XsmxUnit.h"

#include "db/access/RowWriter.h"
#include "platform/Platform.h"
#include "core/NumberText.h"
#include "sales/XsspUnit.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace {

QString text(TADOQuery& q, const char* field) { return q.FieldByName(QString::fromUtf8(field)).AsString(); }

}  // namespace

bool TXsmxForm::lineReadsEmpty() {
    TADOQuery& q = ADOQuery1;
    if (q.RecordCount() <= 0 || q.RecNo() <= 0) return false;
    // Every sale writes its product and its day: a row with no cell at all
    // is no line that was ever sold.
    for (int col = 0; col < q.fieldCount(); ++col)
        if (!q.cellIsNull(q.RecNo() - 1, col)) return false;
    return true;
}

void TXsmxForm::correctCurrentLine() {
    // The lookup holds the rows of the last click in the grid (or of an
    // earlier correction, or every product): a line whose product has gone
    // is refused here when it was clicked.
    if (ADOQuery1.RecordCount() <= 0 || ADOQuery2.RecordCount() <= 0) {
        platform::notice(this, QStringLiteral("修改销售明细为空！"));
        return;
    }
    // A line another program deleted after its key was read, before its
    // cells were, reads empty: there is nothing of it to correct.
    if (lineReadsEmpty() && !ADOQuery1.Resync()) throw RowWriter::gone(QStringLiteral("本次修改没有保存"));
    // The line's product is read first; its answer brings the other tills'
    // news, and the lines they wrote meanwhile are taken in then (not the
    // one to correct, which stays as it was read and guarded), so that the
    // correction keeps the rows exact and the grid's sums follow.
    lookUpProduct(text(ADOQuery1, "商品编号"));
    ADOQuery1.CatchUp(true);
    TXsspForm* sale = sale_;
    sale->setCorrectionMode();
    TADOQuery& line = ADOQuery1;
    sale->Label18->setText(text(line, "商品编号"));
    sale->Label19->setText(text(line, "商品名称"));
    sale->Label20->setText(text(line, "商品规格"));
    sale->Label21->setText(text(line, "商品型号"));
    sale->Label22->setText(text(line, "单位"));
    const QDate date = line.FieldByName(QStringLiteral("销售日期")).AsDate();
    if (date.isValid()) sale->DateTimePicker1->setDate(date);

    TADOQuery& product = ADOQuery2;
    // Every figure first, so a conversion error leaves no field half-filled.
    const QString price = Normalize2(text(line, "销售单价"));
    const QString quantity = Normalize2(text(line, "销售数量"));
    const QString amount = Normalize2(text(line, "销售金额"));
    sale->showCorrectionFigures(line, product);
    sale->Edit1->setText(price);
    sale->Edit2->setText(quantity);
    sale->Edit4->setText(amount);
    sale->Edit5->setText(text(line, "客户姓名"));
    sale->Edit6->setText(text(line, "联系电话"));
    sale->Edit7->setText(text(line, "详细地址"));
    sale->Edit8->setText(text(line, "备注"));
    platform::showModal(sale);
}

void TXsmxForm::SpeedButton4Click() { correctCurrentLine(); }
void TXsmxForm::N1Click() { correctCurrentLine(); }
void TXsmxForm::N3Click() { correctCurrentLine(); }
