// The main window's menus and the wiring of every control to its handler.
#include "app/MainUnit.h"

#include "platform/DBGridEh.h"
#include "platform/Wiring.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Each popup takes its parent's font and is owned by the parent through Qt's parent–child tree, so
// it is never deleted by hand.
QMenu* menu(QWidget* parent) {
    auto* m = new QMenu(parent);
    m->setFont(parent->font());
    return m;
}

}  // namespace

// Builds six popups. The first five open under top-panel buttons through `openMenu`, and the sixth
// is the grid's context menu. Each action is kept in its own `N` field so `wire` can connect it,
// which is why this must run before `wire` and after `buildGrid`.
void TMainForm::buildMenus() {
    // Captions are UTF-8 literals. The action is returned so each field holds the item that `wire`
    // connects.
    auto item = [this](QMenu* m, const char* caption) { return m->addAction(QString::fromUtf8(caption)); };

    PopupMenu1 = menu(this);
    N1 = item(PopupMenu1, "新增商品");
    N2 = item(PopupMenu1, "修改");
    N3 = item(PopupMenu1, "删除");

    PopupMenu2 = menu(this);
    N4 = item(PopupMenu2, "销售商品");
    N31 = item(PopupMenu2, "打印小票");
    // At the counter the keyboard prints, wherever the keyboard is in the
    // program (a modal window open blocks it): a desktop that has not made
    // the window active after a dialog closed still prints.
    N31->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    N31->setShortcutContext(Qt::ApplicationShortcut);
    // Added to the window as well as the menu: an action only fires its shortcut while it belongs
    // to a widget that is shown, so Ctrl+P works with every menu closed.
    addAction(N31);
    // The separator is kept in a field, but nothing connects to it.
    N5 = PopupMenu2->addSeparator();
    N6 = item(PopupMenu2, "销售明细");
    N7 = item(PopupMenu2, "销售统计");

    PopupMenu3 = menu(this);
    N8 = item(PopupMenu3, "数据备份");
    N9 = item(PopupMenu3, "数据恢复");
    N29 = item(PopupMenu3, "数据导入");

    PopupMenu4 = menu(this);
    N10 = item(PopupMenu4, "计算器");
    N11 = item(PopupMenu4, "记事本");
    N30 = item(PopupMenu4, "小票设置");

    PopupMenu5 = menu(this);
    N13 = item(PopupMenu5, "常见问题");
    N14 = item(PopupMenu5, "技术支持");
    N15 = item(PopupMenu5, "软件网站");

    PopupMenu6 = menu(this);
    N16 = item(PopupMenu6, "新增商品");
    N17 = item(PopupMenu6, "修改");
    N18 = item(PopupMenu6, "删除");
    N19 = item(PopupMenu6, "刷新");
    // The separators of this menu are not kept, since nothing refers to them.
    PopupMenu6->addSeparator();
    N21 = item(PopupMenu6, "销售商品");
    PopupMenu6->addSeparator();
    N23 = item(PopupMenu6, "销售明细");
    N24 = item(PopupMenu6, "销售统计");
    PopupMenu6->addSeparator();
    N26 = item(PopupMenu6, "库存管理");
    PopupMenu6->addSeparator();
    N28 = item(PopupMenu6, "数据导出");
    DBGridEh1->setPopupMenu(PopupMenu6);
}

// Connects every button and menu item to its handler. The `this` context ends each connection with
// the window. The timer and the Enter connections use plain `QObject::connect` and are wrapped in
// `platform::guarded` here.
void TMainForm::wire() {
    using platform::onClick;
    using platform::onTriggered;
    onClick(SpeedButton1, this, [this] { SpeedButton1Click(); });
    onClick(SpeedButton2, this, [this] { SpeedButton2Click(); });
    onClick(SpeedButton3, this, [this] { SpeedButton3Click(); });
    onClick(SpeedButton4, this, [this] { SpeedButton4Click(); });
    onClick(SpeedButton5, this, [this] { SpeedButton5Click(); });
    onClick(SpeedButton6, this, [this] { SpeedButton6Click(); });
    onClick(SpeedButton7, this, [this] { SpeedButton7Click(); });
    onClick(SpeedButton8, this, [this] { SpeedButton8Click(); });
    onClick(SpeedButton9, this, [this] { SpeedButton9Click(); });
    onClick(SpeedButton10, this, [this] { SpeedButton10Click(); });
    onClick(SpeedButton11, this, [this] { SpeedButton11Click(); });
    onClick(Button1, this, [this] { Button1Click(); });
    onClick(Button2, this, [this] { Button2Click(); });
    onClick(CheckBox1, this, [this] { CheckBox1Click(); });

    onTriggered(N1, this, [this] { N1Click(); });
    onTriggered(N2, this, [this] { N2Click(); });
    onTriggered(N3, this, [this] { N3Click(); });
    onTriggered(N4, this, [this] { N4Click(); });
    onTriggered(N6, this, [this] { N6Click(); });
    onTriggered(N31, this, [this] { N31Click(); });
    onClick(SpeedButton12, this, [this] { SpeedButton12Click(); });
    onTriggered(N7, this, [this] { N7Click(); });
    onTriggered(N8, this, [this] { N8Click(); });
    onTriggered(N9, this, [this] { N9Click(); });
    onTriggered(N29, this, [this] { N29Click(); });
    onTriggered(N10, this, [this] { N10Click(); });
    onTriggered(N11, this, [this] { N11Click(); });
    onTriggered(N30, this, [this] { N30Click(); });
    onTriggered(N13, this, [this] { N13Click(); });
    onTriggered(N14, this, [this] { N14Click(); });
    onTriggered(N15, this, [this] { N15Click(); });
    onTriggered(N16, this, [this] { N16Click(); });
    onTriggered(N17, this, [this] { N17Click(); });
    onTriggered(N18, this, [this] { N18Click(); });
    onTriggered(N19, this, [this] { N19Click(); });
    onTriggered(N21, this, [this] { N21Click(); });
    onTriggered(N23, this, [this] { N23Click(); });
    onTriggered(N24, this, [this] { N24Click(); });
    onTriggered(N26, this, [this] { N26Click(); });
    onTriggered(N28, this, [this] { N28Click(); });

    // `Timer1` is set to 1000 ms in the constructor, so the clock text is rewritten once a second.
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { platform::guarded(this, [this] { Timer1Timer(); }); });
    // The grid's callbacks are single function members: assigning another replaces this one rather
    // than adding to it.
    DBGridEh1->onDblClick = [this] { DBGridEh1DblClick(); };
    DBGridEh1->onEnter = [this] { DBGridEh1KeyPress(); };
    // Enter, also a barcode scanner's, in a search field.
    const std::pair<QLineEdit*, void (TMainForm::*)()> fields[] = {
        {Edit1, &TMainForm::Edit1KeyPress}, {Edit2, &TMainForm::Edit2KeyPress}, {Edit3, &TMainForm::Edit3KeyPress},
        {Edit4, &TMainForm::Edit4KeyPress}, {Edit5, &TMainForm::Edit5KeyPress}, {Edit6, &TMainForm::Edit6KeyPress}};
    // `handler` is captured by value, since the array and the loop variable are gone once `wire`
    // returns.
    for (const auto& [field, handler] : fields)
        QObject::connect(field, &QLineEdit::returnPressed, this,
                         [this, handler] { platform::guarded(this, [this, handler] { (this->*handler)(); }); });
    // The grid passes the cell's row and column. Only the row reaches the low-stock painter; the
    // column is ignored.
    DBGridEh1->onGetCellParams = [this](int row, int col, QColor& background) {
        DBGridEh1GetCellParams(row, col, background);
    };
}

// Adds the button's place in the top panel, which sits at (0, 0), to the window frame's top-left
// corner, then its height and 30. For example, a frame at (100, 50) and a button at (73, 0), 20
// high, give (173, 100).
QPoint TMainForm::menuPoint(const QToolButton* button) const {
    const QRect frame = frameGeometry();
    return QPoint(frame.left() + button->x(), frame.top() + button->y() + button->height() + 30);
}

// `popup` returns at once. The chosen item then fires the `triggered` connection made in `wire`.
void TMainForm::openMenu(QToolButton* button, QMenu* menu) { menu->popup(menuPoint(button)); }

// Only these five top-panel buttons open menus. `SpeedButton3` and `SpeedButton4` run their
// commands directly.
void TMainForm::SpeedButton1Click() { openMenu(SpeedButton1, PopupMenu1); }
void TMainForm::SpeedButton2Click() { openMenu(SpeedButton2, PopupMenu2); }
void TMainForm::SpeedButton5Click() { openMenu(SpeedButton5, PopupMenu3); }
void TMainForm::SpeedButton6Click() { openMenu(SpeedButton6, PopupMenu4); }
void TMainForm::SpeedButton7Click() { openMenu(SpeedButton7, PopupMenu5); }
