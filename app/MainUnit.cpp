/*
 * Builds and runs the main window. The constructor fills the top panel, the search group and the
 * grid, then the status bar and clock timer, then the menus and the wiring, and last opens the
 * connection with the product query and the threshold query. The order matters: the menus hand the
 * grid its popup, the wiring needs every control and menu item, and `StatusBar1` stays null until
 * made, which `resizeEvent` checks. Each showing re-reads both queries and resets the search
 * fields. Each timer tick rewrites the clock, and closing the window ends the program.
 */
#include "app/MainUnit.h"

#include "datamgmt/AutoBackupJob.h"
#include "db/access/ConnectionString.h"
#include "db/access/Reconnect.h"
#include "platform/DBGridEh.h"
#include "platform/DataWindow.h"
#include "platform/Fonts.h"
#include "platform/PanelControls.h"
#include "platform/Platform.h"
#include "platform/StatusBar.h"
#include "platform/ProductColumns.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

// Set by `CreateWindows` and cleared again by `DestroyWindows`.
TMainForm* MainForm = nullptr;

TMainForm::TMainForm() : TForm(Border::Window) {
    setWindowTitle(QStringLiteral("Tavrin进销存管理软件 V5.23(Pelmo版)"));
    setClientSize(1004, 652);
    buildTopPanel();
    buildSearchGroup();
    buildGrid();

    // Panel 1 is left empty here and filled by `Timer1Timer`, so it stays blank until the first
    // tick, a second after the timer starts.
    StatusBar1 = new TStatusBar({280, 300, 0}, this);
    StatusBar1->setFont(platform::msSansSerif(11));
    StatusBar1->setPanelText(0, QStringLiteral(" 以“好用、实用、易用”为设计理念！"));
    StatusBar1->setPanelText(2, QStringLiteral(" 网站：") + QString::fromLatin1(maker::kWebSite));

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    // `buildMenus` needs the grid for its popup, and `wire` needs both the menu items and the
    // search fields, so neither call may move earlier.
    buildMenus();
    wire();
    Timer1->start();
    layOut();
    centreOnScreen();

    // `FormCreate` runs under `platform::guarded`, as the timer and Enter handlers do.
    platform::guarded(this, [this] { FormCreate(); });
    // Both queries are opened on the one connection: `ADOQuery1` feeds the grid and `ADOQuery2`
    // holds the threshold row the low-stock highlight reads.
    openAtCreation(
        this, ADOConnection1, connstr::shortForm(),
        {{&ADOQuery1, QStringLiteral("select * from jxc")}, {&ADOQuery2, QStringLiteral("select * from kcbj")}});
}

TMainForm::~TMainForm() {
    // The grid outlives the queries it shows; let go of them first.
    DBGridEh1->setDataSet(nullptr);
}

void TMainForm::buildTopPanel() {
    Panel1 = new QFrame(this);
    // The seven buttons are spaced 65 apart from x = 8, so the last starts at 8 + 390 = 398.
    SpeedButton1 = platform::flatButton(Panel1, QStringLiteral("进货管理"), 8);
    SpeedButton2 = platform::flatButton(Panel1, QStringLiteral("销售管理"), 8 + 65);
    SpeedButton3 = platform::flatButton(Panel1, QStringLiteral("库存管理"), 8 + 65 * 2);
    SpeedButton4 = platform::flatButton(Panel1, QStringLiteral("数据导出"), 8 + 65 * 3);
    SpeedButton5 = platform::flatButton(Panel1, QStringLiteral("数据管理"), 8 + 65 * 4);
    SpeedButton6 = platform::flatButton(Panel1, QStringLiteral("其他功能"), 8 + 65 * 5);
    SpeedButton7 = platform::flatButton(Panel1, QStringLiteral("帮助主题"), 8 + 65 * 6);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // The rule runs from x = 8 to 463, under the seven buttons, and the search group starts after
    // it at 488.
    Bevel1->setGeometry(8, 26, 455, 2);

    using platform::Picture;
    SpeedButton8 = platform::largeButton(Panel1, QStringLiteral("新增商品"), Picture::NewProduct, 24);
    SpeedButton9 = platform::largeButton(Panel1, QStringLiteral("销售商品"), Picture::Sell, 80);
    SpeedButton10 = platform::largeButton(Panel1, QStringLiteral("销售明细"), Picture::SalesDetail, 136);
    SpeedButton11 = platform::largeButton(Panel1, QStringLiteral("商品汇总"), Picture::Summary, 192);
    SpeedButton12 = platform::largeButton(Panel1, QStringLiteral("打印小票"), Picture::Receipt, 248);
}

void TMainForm::buildSearchGroup() {
    const platform::SearchGroup g =
        platform::searchGroup(Panel1, 488,
                              {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"),
                               QStringLiteral("商品型号"), QStringLiteral("供货厂商"), QStringLiteral("供货电话")},
                              QStringLiteral("进货日期"));
    GroupBox1 = g.group;
    // `Edit1` must stay the 商品编号 field: `searchOnEnter` matches scanned codes against its text
    // alone.
    Edit1 = g.edits[0];
    Edit2 = g.edits[1];
    Edit3 = g.edits[2];
    Edit4 = g.edits[3];
    Edit5 = g.edits[4];
    Edit6 = g.edits[5];
    CheckBox1 = g.dateCheck;
    DateTimePicker1 = g.from;
    DateTimePicker2 = g.to;
    Button1 = g.search;
    Button2 = g.refresh;
}

void TMainForm::buildGrid() {
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setToolTip(QStringLiteral("双击可以销售商品！"));
    DBGridEh1->setColumns(productColumns());
    // The grid is bound to the product query here and unbound in the destructor.
    DBGridEh1->setDataSet(&ADOQuery1);
}

// Static, so it needs no window. The Chinese characters are not date format letters, so `toString`
// copies them unchanged around the date and time.
QString TMainForm::clockText(const QDateTime& time) {
    return time.toString(QStringLiteral(" 今天是：yyyy年MM月dd日  HH:mm:ss"));
}

void TMainForm::FormCreate() { platform::writeDesktopShortcut(); }

// These are the same two statements that `N29Click` runs after an import.
void TMainForm::RereadProducts() {
    Reconnect(ADOConnection1, ADOQuery1, QStringLiteral("select * from jxc"), ADOQuery2,
              QStringLiteral("select * from kcbj"));
}

// This runs on every showing, so products written while the window was hidden, for instance behind
// the stock alarm, appear at once.
void TMainForm::FormShow() {
    RereadProducts();
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
    // `now` is the replaceable member, so a pinned time also fixes both pickers.
    const QDate today = now().date();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    // Told once the window is up, not while it is still being shown.
    QTimer::singleShot(0, this, [this] { platform::guarded(this, [this] { autobackup::reportFailure(this); }); });
}

void TMainForm::Timer1Timer() { StatusBar1->setPanelText(1, clockText(now())); }

// `Button1Click` chooses the date search by this same checkbox, so the pickers are editable only
// when they count.
void TMainForm::CheckBox1Click() {
    const bool on = CheckBox1->isChecked();
    DateTimePicker1->setEnabled(on);
    DateTimePicker2->setEnabled(on);
}

// The top panel and the status bar span the window; the grid fills what is
// between them, also when the window is maximised.
void TMainForm::layOut() {
    // At the starting size of 1004 × 652, the panel takes 121 rows, the status bar 22, and the
    // grid 652 − 121 − 22 = 509.
    Panel1->setGeometry(0, 0, width(), 121);
    DBGridEh1->setGeometry(0, 121, width(), height() - 121 - 22);
    StatusBar1->setGeometry(0, height() - 22, width(), 22);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    TForm::resizeEvent(event);
    // Resizes arriving during construction, before the status bar exists, are skipped; the
    // constructor lays the window out itself once all three parts exist.
    if (StatusBar1) layOut();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    TForm::closeEvent(event);
    // Closing the main window ends the program, whatever else is hidden.
    QCoreApplication::quit();
}
