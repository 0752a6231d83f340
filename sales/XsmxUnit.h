#pragma once
// The sales detail window: every sales line in a grid with sums, searched,
// corrected and deleted. Its sales query is also the one a sale appends to.
#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "platform/Clock.h"
#include "platform/Form.h"
#include "platform/Platform.h"

#include <QDate>
#include <functional>
#include <map>

class DBGridEh;
class QAction;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TStatusBar;
class TXsspForm;

class TXsmxForm : public TForm {
    Q_OBJECT
public:
    TXsmxForm();
    ~TXsmxForm() override;

    TADOConnection ADOConnection1;
    TADOQuery ADOQuery1{&ADOConnection1};  // the sales lines, behind the grid
    TADOQuery ADOQuery2{&ADOConnection1};  // the product of the chosen line

    QFrame* Panel1;                                           // the top panel
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3;  // 销售明细, 数据导出, 关闭窗体
    QFrame* Panel3;                                           // the line under them
    QToolButton *SpeedButton4, *SpeedButton5;                 // 修改, 删除
    QGroupBox* GroupBox1;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    QCheckBox* CheckBox1;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QPushButton *Button1, *Button2;
    QLineEdit* Edit7;  // hidden: the code of the line last clicked
    QFrame* Panel2;
    DBGridEh* DBGridEh1;
    TStatusBar* StatusBar1;
    platform::FileDialog SaveDialog1{platform::FileDialog::Kind::Save};  // the export

    QMenu *PopupMenu1, *PopupMenu2;
    QAction *N1, *N2;                 // PopupMenu1
    QAction *N3, *N4, *N5, *N6, *N7;  // PopupMenu2 (N5 the separator; N7 补打小票)

    // Today's local date, which both date fields show at every showing; tests pin it.
    std::function<QDate()> today = [] { return platform::today(); };

    // Where the tool button 销售明细 drops its menu, in screen coordinates.
    QPoint menuPoint() const;
    // Points the product lookup query at the products whose code is `code`.
    void lookUpProduct(const QString& code);
    // The sale window that 修改 opens on the current line; it is made after
    // this window, with it.
    void correctWith(TXsspForm& sale) { sale_ = &sale; }

    // Handlers, named after their controls.
    void FormShow() override;
    void SpeedButton1Click();
    void SpeedButton2Click();
    void N6Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void N1Click();
    void N3Click();
    void SpeedButton5Click();
    void N2Click();
    void N4Click();
    void N7Click();
    void CheckBox1Click();
    void Button1Click();
    void Button2Click();
    void DBGridEh1CellClick();

    // The receipt numbers shown were made anew (a receipt printed, the
    // lines read again): they are asked for again as the rows are shown.
    void forgetReceipts() { receipts_.clear(); }
    // The receipt number of the line at `row`, empty when it is on none.
    QString receiptText(int row);

private:
    bool shownBefore_ = false;
    TXsspForm* sale_ = nullptr;
    std::map<qint64, qint64> receipts_;  // by line key; 0: on none
    void buildTopPanel();
    void buildSearchGroup();
    void buildGrid();
    void buildMenus();
    void wire();
    void correctCurrentLine();
    // The current line's key holds no row: every cell reads empty.
    bool lineReadsEmpty();
    void deleteSelectedLines();
};

extern TXsmxForm* XsmxForm;
