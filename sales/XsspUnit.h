#pragma once
// The sale window: one sale of the main window's current product, or the
// correction of one sales line. It owns no connection: a sale writes through
// the sales detail window's sales query and the main window's product query,
// a correction through the two queries of the sales detail window. Whoever
// makes the window hands it those windows' parts.
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/Form.h"

#include <QDate>
#include <functional>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TStatusBar;
struct SalesLineTexts;
class TADOQuery;
class TXsmxForm;

class TXsspForm : public TForm {
    Q_OBJECT
public:
    // products: the main window's product query, its current row the
    // product sold. detail: the sales detail window, whose queries take the
    // new line and hold the corrected one. rereadProducts: the main window
    // reads its products anew, once a correction changed them.
    TXsspForm(TADOQuery& products, TXsmxForm& detail, std::function<void()> rereadProducts);
    ~TXsspForm() override;

    QFrame* Panel1;  // the header
    QLabel *Label1, *Label2;
    QFrame* Panel2;                                           // the body
    QLabel *Label18, *Label19, *Label20, *Label21, *Label22;  // code, name, size, model, unit
    TDateTimePicker* DateTimePicker1;
    QLineEdit* Edit1;                          // 销售单价
    QComboBox* ComboBox1;                      // 折扣, in tenths
    QLineEdit* Edit2;                          // 销售数量
    QLineEdit* Edit3;                          // 库存
    QLineEdit* Edit4;                          // 销售金额
    QLineEdit *Edit5, *Edit6, *Edit7, *Edit8;  // customer, telephone, address, remark
    QPushButton* SpeedButton1;                 // 销售
    QPushButton* SpeedButton2;                 // 修改
    // Hidden: what the opening hands on to the button press.
    QFrame* Panel3;
    QLineEdit* Edit9;   // 进货单价
    QLineEdit* Edit10;  // 进货数量
    QLineEdit* Edit11;  // 销售数量 without the corrected line
    QLineEdit* Edit12;  // 销售金额 without the corrected line
    TStatusBar* StatusBar1;

    // Today's local date, which a sale starts on; tests pin it.
    std::function<QDate()> today = [] { return platform::today(); };

    // The two modes: caption, header and the one visible button.
    void setSaleMode();
    // The next showing starts the keyboard at 销售单价, not at the date: a
    // sale opened by Enter at the counter, where the date is today's.
    void setStartAtPrice(bool atPrice) { startAtPrice_ = atPrice; }
    void setCorrectionMode();

    // Handlers, named after their controls.
    void Edit1KeyUp();
    void Edit2KeyUp();
    void ComboBox1Change();
    void SpeedButton1Click();  // 销售
    void SpeedButton2Click();  // 修改

    // The correction's hidden figures and its stock, from a sales line and
    // its product as the queries hold them now; conversion errors before
    // any field is set.
    void showCorrectionFigures(TADOQuery& line, TADOQuery& product);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape is 退出: the window closes and nothing is written.
    void keyPressEvent(QKeyEvent* event) override;
    void FormShow() override;

private:
    TADOQuery& products_;
    TXsmxForm& detail_;
    const std::function<void()> rereadProducts_;
    bool startAtPrice_ = false;
    void buildHeader();
    void buildBody();
    void buildHiddenPanel();
    void wire();
    // quantity × price × discount × 0.1 as general number text.
    QString amountFor(const QString& quantity) const;
    // The line as the fields hold it, for a sale and for a correction alike.
    SalesLineTexts lineTexts() const;
    // The date field's text is what the line is written with; a text that
    // names no day is refused with a notice, before anything is written.
    bool takeDate();
    // A quantity the stock another till changed no longer covers: the stock
    // as it is now, and the quantity reset as while typing.
    void refuseQuantity(const QString& stock);
    // After a refused sale: the stock and the purchase price as the product
    // row holds them now; what the cashier typed stays.
    void catchUpSale();
    // After a correction refused because another till corrected the line:
    // the line as it is now where it changed, what was typed elsewhere;
    // false when the line is gone.
    bool catchUpCorrection();
};

extern TXsspForm* XsspForm;
