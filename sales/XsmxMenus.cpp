// The sales detail window's two menus and the wiring of every control to its handler.
#include "sales/XsmxUnit.h"

#include <QLineEdit>

#include "platform/DBGridEh.h"
#include "sales/ReceiptDesk.h"
#include "platform/Wiring.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

// Both menus offer 修改 and 删除, which reach the same handlers. PopupMenu1 drops from the 销售明细
// button, while PopupMenu2, with export and reprint, is the grid's own menu; N5 holds the
// separator's action and is never wired.
void TXsmxForm::buildMenus() {
    auto menu = [this] {
        auto* m = new QMenu(this);
        m->setFont(font());
        return m;
    };
    PopupMenu1 = menu();
    N1 = PopupMenu1->addAction(QStringLiteral("修改"));
    N2 = PopupMenu1->addAction(QStringLiteral("删除"));

    PopupMenu2 = menu();
    N3 = PopupMenu2->addAction(QStringLiteral("修改"));
    N4 = PopupMenu2->addAction(QStringLiteral("删除"));
    N5 = PopupMenu2->addSeparator();
    N6 = PopupMenu2->addAction(QStringLiteral("数据导出"));
    PopupMenu2->addSeparator();
    N7 = PopupMenu2->addAction(QStringLiteral("补打小票"));
    DBGridEh1->setPopupMenu(PopupMenu2);
}

// Needs the controls and both menus built first, since every pointer it connects is dereferenced
// here.
void TXsmxForm::wire() {
    using platform::onClick;
    using platform::onTriggered;
    onClick(SpeedButton1, this, [this] { SpeedButton1Click(); });
    onClick(SpeedButton2, this, [this] { SpeedButton2Click(); });
    onClick(SpeedButton3, this, [this] { SpeedButton3Click(); });
    onClick(SpeedButton4, this, [this] { SpeedButton4Click(); });
    onClick(SpeedButton5, this, [this] { SpeedButton5Click(); });
    onClick(CheckBox1, this, [this] { CheckBox1Click(); });
    onClick(Button1, this, [this] { Button1Click(); });
    onClick(Button2, this, [this] { Button2Click(); });
    // Enter (a scanner's too) in a search field runs 查询, as in the main window.
    for (QLineEdit* field : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        QObject::connect(field, &QLineEdit::returnPressed, this,
                         [this] { platform::guarded(this, [this] { Button1Click(); }); });
    onTriggered(N1, this, [this] { N1Click(); });
    onTriggered(N2, this, [this] { N2Click(); });
    onTriggered(N3, this, [this] { N3Click(); });
    onTriggered(N4, this, [this] { N4Click(); });
    onTriggered(N6, this, [this] { N6Click(); });
    onTriggered(N7, this, [this] { N7Click(); });
    // The grid runs its events under the error guard itself.
    DBGridEh1->onCellClick = [this](int) { DBGridEh1CellClick(); };
}

// Gives a screen point from the frame's corner plus the button's place: a frame at (100, 50) and a
// button at (8, 0) that is 22 high give (108, 102).
QPoint TXsmxForm::menuPoint() const {
    const QRect frame = frameGeometry();
    return QPoint(frame.left() + SpeedButton1->x(), frame.top() + SpeedButton1->y() + SpeedButton1->height() + 30);
}

void TXsmxForm::SpeedButton1Click() { PopupMenu1->popup(menuPoint()); }

// 补打小票: the receipt of the current line, as it was printed.
void TXsmxForm::N7Click() {
    // An empty query is refused before the current row's cells are read.
    if (ADOQuery1.RecordCount() <= 0) {
        platform::notice(this, QStringLiteral("没有选中的销售记录！"));
        return;
    }
    // The line goes to ReceiptDesk by its key, product code and sale date.
    const receiptbook::SoldLine line{ADOQuery1.CurrentKey(),
                                     ADOQuery1.FieldByName(QStringLiteral("商品编号")).AsString(),
                                     ADOQuery1.FieldByName(QStringLiteral("销售日期")).AsDate()};
    ReceiptDesk->reprint(this, line);
}
