// The sale window's layout and wiring; its handlers live in the files next to it.
#include "sales/XsspUnit.h"

#include "core/NumberText.h"

#include "platform/Fonts.h"
#include "platform/HeaderStrip.h"
#include "platform/Platform.h"
#include "platform/StatusBar.h"
#include "platform/Wiring.h"
#include "platform/NumericKeyFilter.h"

#include <QComboBox>
#include "platform/DatePicker.h"
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

TXsspForm* XsspForm = nullptr;

namespace {

// The body takes what header and status bar leave: 442 - 49 - 19 = 374.
constexpr int kWidth = 325, kHeight = 442;
constexpr int kHeaderHeight = 49, kStatusHeight = 19;
// Body rows are placed 24 apart, so each 21-high row leaves a 3-pixel gap.
constexpr int kRowHeight = 21;
// The read-only figures stand out in RGB(255, 128, 64).
const QColor kFigureColour(255, 128, 64);

// With rightEdge 84, the caption spans x 12 to 84 and ends 4 pixels before the fields at 88.
QLabel* caption(QWidget* parent, const QString& text, int rightEdge, int y) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(rightEdge - 72, y, 72, kRowHeight);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A 28-wide caption placed to the right of a field, for 折扣 and 库存.
QLabel* sideCaption(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, 28, kRowHeight);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// Starts at x 88 like the edits and ends 8 pixels short of the right edge (325 - 88 - 8 = 229
// wide). Plain text keeps a product's text from being read as markup.
QLabel* value(QWidget* parent, int y) {
    auto* l = new QLabel(parent);
    l->setGeometry(88, y, kWidth - 88 - 8, kRowHeight);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setTextFormat(Qt::PlainText);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

QLineEdit* edit(QWidget* parent, int x, int y, int width) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, width, kRowHeight);
    return e;
}

// Used for 库存 and 销售金额, which the window fills in and the cashier only reads.
QLineEdit* figure(QWidget* parent, int x, int y, int width) {
    QLineEdit* e = edit(parent, x, y, width);
    e->setReadOnly(true);
    // Shown, not typed in: Tab goes past it.
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, kFigureColour);
    e->setPalette(p);
    return e;
}

// Both buttons get the same place; setSaleMode and setCorrectionMode keep only one of them
// visible.
QPushButton* button(QWidget* parent, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(130, 332, 63, 25);
    b->setFont(platform::songti(15));
    // Enter presses the button once the keyboard has reached it.
    b->setAutoDefault(true);
    return b;
}

}  // namespace

// The build steps come before wire(), because wire() needs Edit1, Edit2, ComboBox1 and both
// buttons. setSaleMode() needs Label1, so it comes after buildHeader(). A new window starts in
// sale mode.
TXsspForm::TXsspForm(TADOQuery& products, TXsmxForm& detail, std::function<void()> rereadProducts)
    : products_(products), detail_(detail), rereadProducts_(std::move(rereadProducts)) {
    setClientSize(kWidth, kHeight);
    buildHeader();
    buildBody();
    buildHiddenPanel();
    StatusBar1 = new TStatusBar({}, this);
    StatusBar1->setGeometry(0, kHeight - kStatusHeight, kWidth, kStatusHeight);
    wire();
    setSaleMode();
    centreOnScreen();
}

TXsspForm::~TXsspForm() = default;

// Focus with the Tab reason makes the line edit select its text, as if tabbed into. Without
// setStartAtPrice(true), focus stays where Qt puts it.
void TXsspForm::FormShow() {
    if (startAtPrice_) Edit1->setFocus(Qt::TabFocusReason);
}

// The title is left empty here; setSaleMode and setCorrectionMode write Label1.
void TXsspForm::buildHeader() {
    // The same strip as the other entry windows; each opening sets its title.
    const platform::HeaderStrip header = platform::headerStrip(this, kWidth, QString());
    Panel1 = header.panel;
    Label1 = header.title;
    Label2 = header.at;
}

void TXsspForm::buildBody() {
    Panel2 = new QFrame(this);
    Panel2->setGeometry(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight - kStatusHeight);
    QWidget* p = Panel2;
    // Captions end at this x, and values and edits start 4 pixels further right.
    const int right = 84;

    caption(p, QStringLiteral("商品编号"), right, 16);
    Label18 = value(p, 16);
    caption(p, QStringLiteral("商品名称"), right, 40);
    Label19 = value(p, 40);
    caption(p, QStringLiteral("商品规格"), right, 64);
    Label20 = value(p, 64);
    caption(p, QStringLiteral("商品型号"), right, 88);
    Label21 = value(p, 88);
    caption(p, QStringLiteral("单位"), right, 112);
    Label22 = value(p, 112);

    caption(p, QStringLiteral("销售日期"), right, 136);
    DateTimePicker1 = new TDateTimePicker(p);
    DateTimePicker1->setGeometry(88, 136, 97, kRowHeight);

    caption(p, QStringLiteral("销售单价"), right, 160);
    Edit1 = edit(p, 88, 160, 97);
    sideCaption(p, QStringLiteral("折扣"), 210, 160);
    ComboBox1 = new QComboBox(p);
    ComboBox1->setEditable(true);
    // What is typed stays as typed: no completion, and Enter adds no item.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(15);
    ComboBox1->setGeometry(239, 160, 58, kRowHeight);
    ComboBox1->addItem(QStringLiteral("10"));
    // 99 gives "9.9", 25 gives "2.5", 10 gives "1.0" and 1 gives "0.1". With "10" first, the list
    // holds 100 entries.
    for (int tenths = 99; tenths >= 1; --tenths)
        ComboBox1->addItem(QString::number(tenths / 10) + u'.' + QString::number(tenths % 10));
    // "10" is the start: 10 × 0.1 = 1 in amountFor, so the full price.
    ComboBox1->setCurrentIndex(0);

    caption(p, QStringLiteral("销售数量"), right, 184);
    Edit2 = edit(p, 88, 184, 97);
    sideCaption(p, QStringLiteral("库存"), 210, 184);
    Edit3 = figure(p, 240, 184, 57);
    caption(p, QStringLiteral("销售金额"), right, 208);
    Edit4 = figure(p, 88, 208, 97);
    caption(p, QStringLiteral("客户姓名"), right, 232);
    Edit5 = edit(p, 88, 232, 121);
    caption(p, QStringLiteral("联系电话"), right, 256);
    Edit6 = edit(p, 88, 256, 121);
    caption(p, QStringLiteral("详细地址"), right, 280);
    Edit7 = edit(p, 88, 280, 201);
    caption(p, QStringLiteral("备注"), right, 304);
    Edit8 = edit(p, 88, 304, 201);

    SpeedButton1 = button(p, QStringLiteral("销售"));
    SpeedButton2 = button(p, QStringLiteral("修改"));

    NumericKeyFilter::attach(Edit1);
    NumericKeyFilter::attach(Edit2);

    // Edit3, Edit4 and the hidden button are in the chain too, but Tab passes widgets that take
    // only click focus and widgets that are hidden.
    QWidget* order[] = {DateTimePicker1, Edit1, ComboBox1, Edit2, Edit3,        Edit4,
                        Edit5,           Edit6, Edit7,     Edit8, SpeedButton1, SpeedButton2};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// A child of the body, placed over its upper right and hidden at once. Its four edits only carry
// figures between the opening and the button press. Their rows are 26 apart, at y 4, 30, 56 and
// 82.
void TXsspForm::buildHiddenPanel() {
    Panel3 = new QFrame(Panel2);
    Panel3->setGeometry(184, 8, 137, 113);
    const char* captions[] = {"进货单价", "进货数量", "销售数量", "销售金额"};
    QLineEdit** edits[] = {&Edit9, &Edit10, &Edit11, &Edit12};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(QString::fromUtf8(captions[i]), Panel3);
        l->setGeometry(4, 4 + i * 26, 56, kRowHeight);
        *edits[i] = edit(Panel3, 62, 4 + i * 26, 70);
    }
    Panel3->hide();
}

// Price and quantity keys reach eventFilter; the discount and the buttons run their handlers
// through platform helpers.
void TXsspForm::wire() {
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    connect(ComboBox1, &QComboBox::currentTextChanged, this,
            [this] { platform::guarded(this, [this] { ComboBox1Change(); }); });
    platform::onClick(SpeedButton1, this, [this] { SpeedButton1Click(); });
    platform::onClick(SpeedButton2, this, [this] { SpeedButton2Click(); });
}

bool TXsspForm::eventFilter(QObject* watched, QEvent* event) {
    // By keyboard alone: Enter in the price goes on to the quantity, Enter
    // in the quantity presses the window's button.
    if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Edit2)) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // A held Enter is one Enter: its repeats must not sell on.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && press->isAutoRepeat()) return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1) {
                Edit2->setFocus(Qt::TabFocusReason);
                Edit2->selectAll();
            } else {
                // The stock check the quantity's key release makes comes
                // first: a quantity the stock does not cover (the preset
                // "1" over an empty stock too) is reset and told, and
                // nothing is pressed.
                bool covered = false;
                // covered starts false, so a check that does not finish presses nothing. Quantity
                // 3 over stock 2 is not covered; Edit2KeyUp then handles it and no button is
                // pressed.
                platform::guarded(this, [&] {
                    covered = Edit2->text().isEmpty() || StrToFloat(Edit2->text()) <= StrToFloat(Edit3->text());
                    if (!covered) Edit2KeyUp();
                });
                // Whichever button the mode left visible is clicked, so one Enter either sells or
                // corrects.
                if (covered) (SpeedButton1->isVisible() ? SpeedButton1 : SpeedButton2)->click();
            }
            // Enter is consumed here, so the line edit never sees it.
            return true;
        }
    }
    // Key releases in price and quantity run their handlers, and then every event still goes on to
    // TForm::eventFilter.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == Edit1) platform::guarded(this, [this] { Edit1KeyUp(); });
        else if (watched == Edit2) platform::guarded(this, [this] { Edit2KeyUp(); });
    }
    return TForm::eventFilter(watched, event);
}

void TXsspForm::keyPressEvent(QKeyEvent* event) {
    // Escape is handled before TForm sees it, so the window closes without writing anything.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TForm::keyPressEvent(event);
}

void TXsspForm::setSaleMode() {
    setWindowTitle(QStringLiteral("销售管理"));
    Label1->setText(QStringLiteral("销售管理   销售商品"));
    SpeedButton1->show();
    SpeedButton2->hide();
}

void TXsspForm::setCorrectionMode() {
    setWindowTitle(QStringLiteral("销售明细"));
    Label1->setText(QStringLiteral("销售明细   修改"));
    SpeedButton1->hide();
    SpeedButton2->show();
}
