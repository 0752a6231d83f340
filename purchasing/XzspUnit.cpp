/*
 * Builds the product entry window and keeps its price, quantity and amount fields in step. The
 * constructor lays out a header strip with two overlapping 保存 buttons and 退出, then a body of
 * labelled fields in two columns of six rows, then a status bar, and only then connects the
 * buttons. Key releases in the price and quantity fields, caught by this window's event filter,
 * recompute the read-only amount. Closing the window calls the reread handed in at construction,
 * so the caller's product view picks up what was written.
 */
#include "purchasing/XzspUnit.h"

#include "platform/Fonts.h"
#include "platform/HeaderStrip.h"
#include "platform/Platform.h"
#include "platform/StatusBar.h"
#include "platform/Wiring.h"
#include "core/NumberText.h"
#include "platform/NumericKeyFilter.h"

#include "platform/DatePicker.h"
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <utility>

TXzspForm* XzspForm = nullptr;

namespace {

constexpr int kWidth = 443;
constexpr int kHeight = 248;
constexpr int kHeaderHeight = 49;
constexpr int kStatusHeight = 22;

// Rows are 24 pixels apart from a top margin of 16, so row 3 starts at 16 + 72 = 88.
int rowTop(int row) { return 16 + 24 * row; }

// A label sits 56 pixels left of its field and is 52 wide, so with a field at 88 it spans 32 to
// 84, leaving a 4-pixel gap.
void label(QWidget* parent, const QString& text, int fieldLeft, int row) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(fieldLeft - 56, rowTop(row), 52, 21);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Fields are 121 wide, so a left field at 88 ends at 209, well before the right column at 288.
QLineEdit* field(QWidget* parent, int left, int row) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(left, rowTop(row), 121, 21);
    return e;
}

}  // namespace

// The query is held by reference, so it must outlive this window.
TXzspForm::TXzspForm(TADOQuery& products, std::function<void()> rereadProducts)
    : products_(products), rereadProducts_(std::move(rereadProducts)) {
    setWindowTitle(QStringLiteral("进货管理"));
    setClientSize(kWidth, kHeight);
    buildHeader();
    buildBody();
    StatusBar1 = new TStatusBar({}, this);
    StatusBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->setGeometry(0, kHeight - kStatusHeight, kWidth, kStatusHeight);
    wire();
}

TXzspForm::~TXzspForm() = default;

void TXzspForm::buildHeader() {
    const platform::HeaderStrip header = platform::headerStrip(this, kWidth, QStringLiteral("进货管理   新增商品"));
    Panel1 = header.panel;
    Label1 = header.title;
    Label2 = header.at;

    SpeedButton1 = platform::headerButton(Panel1, QStringLiteral("保存"), 296);
    // Placed at the same x as SpeedButton1 and hidden at once, so only the new-product save shows
    // when the window is built.
    SpeedButton3 = platform::headerButton(Panel1, QStringLiteral("保存"), 296);
    SpeedButton3->hide();
    SpeedButton2 = platform::headerButton(Panel1, QStringLiteral("退出"), 360);
}

void TXzspForm::buildBody() {
    Panel2 = new QFrame(this);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The body fills what the header and status bar leave: 248 - 49 - 22 = 177 pixels.
    Panel2->setGeometry(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight - kStatusHeight);
    Panel2->setFont(platform::songti(13));

    constexpr int left = 88, right = 288;
    // Created row by row, left before right: that is also the focus order.
    label(Panel2, QStringLiteral("商品编号"), left, 0);
    Edit1 = field(Panel2, left, 0);
    label(Panel2, QStringLiteral("商品名称"), right, 0);
    Edit2 = field(Panel2, right, 0);
    label(Panel2, QStringLiteral("商品规格"), left, 1);
    Edit3 = field(Panel2, left, 1);
    label(Panel2, QStringLiteral("商品型号"), right, 1);
    Edit4 = field(Panel2, right, 1);
    label(Panel2, QStringLiteral("单位"), left, 2);
    Edit5 = field(Panel2, left, 2);
    label(Panel2, QStringLiteral("进货日期"), right, 2);
    DateTimePicker1 = new TDateTimePicker(Panel2);
    DateTimePicker1->setGeometry(right, rowTop(2), 121, 21);
    label(Panel2, QStringLiteral("进货单价"), left, 3);
    Edit6 = field(Panel2, left, 3);
    label(Panel2, QStringLiteral("进货数量"), right, 3);
    Edit7 = field(Panel2, right, 3);
    label(Panel2, QStringLiteral("进货金额"), left, 4);
    Edit8 = field(Panel2, left, 4);
    label(Panel2, QStringLiteral("供货厂商"), right, 4);
    Edit9 = field(Panel2, right, 4);
    label(Panel2, QStringLiteral("供货电话"), left, 5);
    Edit10 = field(Panel2, left, 5);
    label(Panel2, QStringLiteral("备注"), right, 5);
    Edit11 = field(Panel2, right, 5);

    // The amount is only ever computed, never typed.
    Edit8->setReadOnly(true);
    QPalette amount = Edit8->palette();
    amount.setColor(QPalette::Base, QColor(255, 128, 64));
    Edit8->setPalette(amount);

    // setTabOrder chains neighbouring pairs, so the 12 widgets take 11 calls; the read-only amount
    // stays in the chain.
    QWidget* order[] = {Edit1, Edit2, Edit3, Edit4, Edit5, DateTimePicker1, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    NumericKeyFilter::attach(Edit6);
    NumericKeyFilter::attach(Edit7);
    Edit6->installEventFilter(this);
    Edit7->installEventFilter(this);
}

void TXzspForm::wire() {
    using platform::onClick;
    onClick(SpeedButton1, this, [this] { SpeedButton1Click(); });
    onClick(SpeedButton2, this, [this] { SpeedButton2Click(); });
    onClick(SpeedButton3, this, [this] { SpeedButton3Click(); });
}

bool TXzspForm::eventFilter(QObject* watched, QEvent* event) {
    // Every key release counts, keys the number filter refused included.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == Edit6) platform::guarded(this, [this] { Edit6KeyUp(); });
        else if (watched == Edit7) platform::guarded(this, [this] { Edit7KeyUp(); });
    }
    // The event always goes on to the base filter, so this filter never consumes a key or keeps it
    // from the field.
    return TForm::eventFilter(watched, event);
}

void TXzspForm::Edit6KeyUp() { purchaseAmountUpdate(); }
void TXzspForm::Edit7KeyUp() { purchaseAmountUpdate(); }

// Runs after every key release in either figure; e.g. price "2.5" and quantity "4" give an amount
// of 10.
void TXzspForm::purchaseAmountUpdate() {
    // With either figure empty the amount keeps what it showed.
    if (Edit6->text().isEmpty() || Edit7->text().isEmpty()) return;
    const long double price = StrToFloat(Edit6->text());
    const long double quantity = StrToFloat(Edit7->text());
    Edit8->setText(FloatToStr(price * quantity));
}

// Gives the entry fields the starting texts a new product uses after each append.
void TXzspForm::ResetFields() {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->clear();
    Edit6->setText(QStringLiteral("0"));
    Edit7->setText(QStringLiteral("1"));
    Edit8->setText(QStringLiteral("0"));
    for (QLineEdit* e : {Edit9, Edit10, Edit11}) e->clear();
}

void TXzspForm::SpeedButton2Click() { close(); }

void TXzspForm::FormShow() { centreOnScreen(); }

void TXzspForm::FormClose() {
    // The grid shows what this window wrote, freshly read.
    rereadProducts_();
}
