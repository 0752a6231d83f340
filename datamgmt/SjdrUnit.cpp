/*
 * Previews the products read from an import file and writes them to the store on request. The
 * constructor lays out a header strip with the two buttons, calls buildBody to fill three summary
 * labels and two tabbed grids from products_, and then adds a status line and wires the buttons.
 * The grids read products_ through ImportRowsModel and RefusedRowsModel. SpeedButton1Click hands
 * store_ and products_ to productimport::writeProducts under a progress box. It stores the count
 * in imported_ before the window closes.
 */
#include "datamgmt/SjdrUnit.h"

#include "datamgmt/ImportPreview.h"
#include "db/import/ProductWrite.h"
#include "platform/Fonts.h"
#include "platform/HeaderStrip.h"
#include "platform/Platform.h"
#include "platform/ProgressBox.h"
#include "platform/StatusBar.h"
#include "platform/Wiring.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

constexpr int kWidth = 720, kHeight = 480;
constexpr int kHeaderHeight = 49, kStatusHeight = 22;
constexpr int kTabsTop = 124;

// Makes a plain-text label that spans the window less 16 pixels on each side, so for kWidth 720 it
// sits at x 16 and is 688 wide. Plain text keeps file and column names from being read as markup.
QLabel* line(QWidget* parent, int top, int height = 18) {
    auto* l = new QLabel(parent);
    l->setGeometry(16, top, kWidth - 32, height);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// What a product gets for the columns the file has not.
QString absentMeans(const QStringList& absent) {
    // Each known absent column adds its own phrase. The catch-all phrase is added by count: absent
    // {进货单价, 备注} gives 1 part against 2 names, so 其余为空 is appended.
    QStringList parts;
    if (absent.contains(QStringLiteral("进货日期"))) parts << QStringLiteral("进货日期为今天");
    if (absent.contains(QStringLiteral("进货单价")) || absent.contains(QStringLiteral("进货数量")))
        parts << QStringLiteral("进货单价、进货数量为 0");
    if (parts.size() < absent.size()) parts << QStringLiteral("其余为空");
    return parts.join(QStringLiteral("，"));
}

// Rows are selected whole and cannot be edited in place. Rows are 20 pixels high with no row
// numbers, and the header takes platform::songti(13, true).
QTableView* grid(QAbstractItemModel* model) {
    auto* g = new QTableView;
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setFont(platform::songti(13, true));
    return g;
}

}  // namespace

// The layout fits together in this order. The tabs start at kTabsTop 124 and are 480 - 22 - 124 -
// 6 = 328 high, so they end at 452, above the status bar that is placed afterwards at 458.
TSjdrForm::TSjdrForm(QString fileName, productimport::Products products, std::shared_ptr<Store> store)
    : fileName_(std::move(fileName)), products_(std::move(products)), store_(std::move(store)) {
    setWindowTitle(QStringLiteral("数据导入"));
    setClientSize(kWidth, kHeight);
    setFont(platform::songti(13));

    const platform::HeaderStrip header = platform::headerStrip(this, kWidth, QStringLiteral("数据管理   数据导入"));
    Panel1 = header.panel;
    Label1 = header.title;
    Label2 = header.at;
    // Measured from the right edge, so for kWidth 720 the two buttons sit at x 573 and x 637 on
    // the header panel.
    SpeedButton1 = platform::headerButton(Panel1, QStringLiteral("导入"), kWidth - 147);
    SpeedButton2 = platform::headerButton(Panel1, QStringLiteral("退出"), kWidth - 83);

    buildBody();

    StatusBar1 = new TStatusBar({0}, this);
    StatusBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->setGeometry(0, kHeight - kStatusHeight, kWidth, kStatusHeight);
    StatusBar1->setPanelText(0, QStringLiteral(" 导入只记进货：进货金额 = 进货单价 × 进货数量，库存等于进货。"));

    platform::onClick(SpeedButton1, this, [this] { SpeedButton1Click(); });
    platform::onClick(SpeedButton2, this, [this] { SpeedButton2Click(); });
    centreOnScreen();
}

TSjdrForm::~TSjdrForm() = default;

void TSjdrForm::buildBody() {
    // count is products_.count(), while refused and known are the sizes of products_.refused and
    // products_.inStore. The summary reports known as a part of count.
    const int count = products_.count(), refused = int(products_.refused.size()), known = int(products_.inStore.size());
    Label3 = line(this, kHeaderHeight + 8);
    Label3->setText(QStringLiteral("文件：") +
                    Label3->fontMetrics().elidedText(fileName_, Qt::ElideMiddle, kWidth - 80));
    Label4 = line(this, kHeaderHeight + 28);
    QString summary = QStringLiteral("可导入 %1 个商品").arg(count);
    if (known > 0) summary += QStringLiteral("（其中 %1 个的商品编号已有，作为新的进货行导入，标为黄色）").arg(known);
    summary += refused > 0 ? QStringLiteral("；%1 行不能导入，不会写入。").arg(refused) : QStringLiteral("。");
    Label4->setText(summary);
    // Red text only when some rows were refused, so a clean file shows the summary in the normal
    // colour.
    if (refused > 0) Label4->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));

    QStringList notes;
    const productimport::HeaderMap& h = products_.header;
    if (!h.unused.isEmpty()) notes << "没有用到的列：" + h.unused.join(u'、');
    if (!h.computed.isEmpty()) notes << "由程序计算、不读取的列：" + h.computed.join(u'、');
    if (!h.absent.isEmpty()) notes << "文件里没有的列：" + h.absent.join(u'、') + "（" + absentMeans(h.absent) + "）";
    // The label is 36 pixels high and wraps, so the joined notes can run onto a second line.
    Label5 = line(this, kHeaderHeight + 48, 36);
    Label5->setWordWrap(true);
    Label5->setText(notes.join(QStringLiteral("；")));

    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(8, kTabsTop, kWidth - 16, kHeight - kStatusHeight - kTabsTop - 6);
    DBGrid1 = grid(new ImportRowsModel(products_, this));
    // Widths as the main grid has them: fitting the contents would read every row.
    const int widths[] = {44, 60, 90, 70, 70, 44, 78, 60, 60, 70, 55, 70, 80, 90, 70, 170};
    // Only the first 16 columns get a fixed width; any further column keeps the view's default.
    for (int c = 0; c < int(std::size(widths)); ++c) DBGrid1->setColumnWidth(c, widths[c]);
    DBGrid2 = grid(new RefusedRowsModel(products_.refused, this));
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    DBGrid2->setColumnWidth(0, 60);
    PageControl1->addTab(DBGrid1, QStringLiteral("将导入的商品（%1）").arg(count));
    PageControl1->addTab(DBGrid2, QStringLiteral("不能导入的行（%1）").arg(refused));
    // Nothing to import: what is wrong comes first.
    if (count == 0) PageControl1->setCurrentIndex(1);
}

void TSjdrForm::SpeedButton1Click() {
    const int count = products_.count(), refused = int(products_.refused.size());
    if (count == 0) {
        platform::notice(this, QStringLiteral("没有可导入的商品！"));
        return;
    }
    // The confirmation is asked only when refused rows exist; declining leaves the window open
    // with nothing written.
    if (refused > 0 && !platform::confirmWarning(
                           this, QStringLiteral("有 %1 行不能导入。只导入其余的 %2 个商品？").arg(refused).arg(count)))
        return;
    platform::ProgressBox progress(QStringLiteral("正在导入 %1 个商品…").arg(count));
    try {
        // The progress box's step result is returned to writeProducts as the callback's answer. An
        // EImportStopped from it is reported as a cancel, and imported_ keeps its previous value.
        imported_ = productimport::writeProducts(store_, products_, [&](double f) { return progress.step(f); });
    } catch (const productimport::EImportStopped&) {
        platform::notice(this, QStringLiteral("已取消导入，什么也没有写入！"));
        return;
    }
    close();
    // Shown over the window, which closes once it is acknowledged.
    platform::notice(this, QStringLiteral("数据导入成功！共导入 %1 个商品。").arg(imported_));
}

void TSjdrForm::SpeedButton2Click() { close(); }
