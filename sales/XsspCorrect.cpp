// 修改: the corrected line and its product's re-derived totals, written
// together through the sales detail window's two queries; then both windows
// re-read the store.
#include "sales/XsspUnit.h"

#include "db/access/Reconnect.h"
#include "db/access/RowWriter.h"
#include "db/rules/SalePosting.h"
#include "platform/Platform.h"
#include "core/NumberText.h"
#include "sales/XsmxUnit.h"

#include <QDateEdit>
#include <QLineEdit>

namespace {

QString text(TADOQuery& q, const char* field) { return q.FieldByName(QString::fromUtf8(field)).AsString(); }
long double number(TADOQuery& q, const char* field) { return StrToFloat(text(q, field)); }

// A sales line as the correction window shows it.
struct ShownLine {
    QString price, quantity, amount;
    QString customer, phone, address, remark;
};

ShownLine shownLine(TADOQuery& line) {
    ShownLine s;
    s.price = Normalize2(text(line, "销售单价"));
    s.quantity = Normalize2(text(line, "销售数量"));
    s.amount = Normalize2(text(line, "销售金额"));
    s.customer = text(line, "客户姓名");
    s.phone = text(line, "联系电话");
    s.address = text(line, "详细地址");
    s.remark = text(line, "备注");
    return s;
}

void showIfChanged(QLineEdit* edit, const QString& before, const QString& now) {
    if (now != before) edit->setText(now);
}

}  // namespace

void TXsspForm::showCorrectionFigures(TADOQuery& line, TADOQuery& product) {
    const long double oldQuantity = number(line, "销售数量");
    const QString purchasePrice = Normalize2(text(product, "进货单价"));
    const QString purchased = Normalize2(FloatToStr(oldQuantity + number(product, "进货数量")));
    const QString soldWithout = Normalize2(FloatToStr(number(product, "销售数量") - oldQuantity));
    const QString amountWithout = Normalize2(FloatToStr(number(product, "销售金额") - number(line, "销售金额")));
    // The line's own quantity is still on hand for the correction: entering
    // it again, or less, must pass the stock check.
    const QString stock = StockShownForCorrection(line, product);
    Edit9->setText(purchasePrice);
    Edit10->setText(purchased);
    Edit11->setText(soldWithout);
    Edit12->setText(amountWithout);
    Edit3->setText(stock);
}

bool TXsspForm::catchUpCorrection() {
    TADOQuery& line = detail_.ADOQuery1;
    TADOQuery& product = detail_.ADOQuery2;
    const ShownLine before = shownLine(line);
    // False also for a line whose product or day changed: another sale.
    if (!line.Resync()) return false;
    const ShownLine now = shownLine(line);
    // Price, quantity and amount are one decision: where another till
    // changed any of them, all three show as that till left them.
    if (now.price != before.price || now.quantity != before.quantity || now.amount != before.amount) {
        Edit1->setText(now.price);
        Edit2->setText(now.quantity);
        Edit4->setText(now.amount);
    }
    showIfChanged(Edit5, before.customer, now.customer);
    showIfChanged(Edit6, before.phone, now.phone);
    showIfChanged(Edit7, before.address, now.address);
    showIfChanged(Edit8, before.remark, now.remark);
    showCorrectionFigures(line, product);
    return true;
}

void TXsspForm::SpeedButton2Click() {
    if (!takeDate()) return;
    TXsmxForm* detail = &detail_;
    if (detail->ADOQuery1.RecordCount() > 0 && detail->ADOQuery2.RecordCount() > 0) {
        try {
            PostCorrection(detail->ADOQuery1, lineTexts(), detail->ADOQuery2);
        } catch (const EStockShort& e) {
            try {
                showCorrectionFigures(detail->ADOQuery1, detail->ADOQuery2);
            } catch (const EJxcError&) {}
            refuseQuantity(e.stock());
            return;
        } catch (const ERecordChanged& e) {
            // The line or its product is gone: nothing is left to correct.
            // Another till's correction of the line: the window shows it, and
            // a second 修改 writes what it then shows.
            // A line whose key another sale took since is gone as well: the
            // window never shows that sale beside this line's code.
            const bool gone = e.gone() || !catchUpCorrection();
            if (gone) {
                try {
                    if (detail->ADOQuery1.state() == TADOQuery::State::Browse) detail->ADOQuery1.Resync();
                } catch (const EJxcError&) {}
                close();
                if (e.gone()) throw;
                throw RowWriter::gone(QStringLiteral("本次修改没有保存"));
            }
            platform::notice(this, QStringLiteral("这条销售明细已被其他窗口或程序修改，本次修改没有保存。"
                                                  "窗口里已是它现在的内容，核对后可以再按“修改”。"));
            return;
        }
        // Shown over the window, which closes once it is acknowledged.
        platform::notice(this, QStringLiteral("修改商品成功！"));
        close();
    }
    // The main window holds its own snapshot of the products; both windows
    // show the corrected figures only once they have re-read the store.
    rereadProducts_();
    Reconnect(detail->ADOConnection1, detail->ADOQuery1, QStringLiteral("select * from xsmx"), detail->ADOQuery2,
              QStringLiteral("select * from jxc"));
}
