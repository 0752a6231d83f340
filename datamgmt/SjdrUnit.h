#pragma once
// The import window: what a spreadsheet would bring in, shown before anything
// is written; 导入 writes every product shown in one transaction, or none.
#include "db/import/ProductRows.h"
#include "platform/Form.h"

#include <memory>

class QFrame;
class QLabel;
class QTabWidget;
class QTableView;
class QToolButton;
class Store;
class TStatusBar;

class TSjdrForm : public TForm {
    Q_OBJECT
public:
    // `products` read from `fileName`, to go into `store`.
    TSjdrForm(QString fileName, productimport::Products products, std::shared_ptr<Store> store);
    ~TSjdrForm() override;

    QFrame* Panel1;  // the header strip
    QLabel *Label1, *Label2;
    QToolButton* SpeedButton1;  // 导入
    QToolButton* SpeedButton2;  // 退出
    QLabel* Label3;             // the file
    QLabel* Label4;             // how many rows go in, and how many not
    QLabel* Label5;             // the columns not used or not given
    QTabWidget* PageControl1;
    QTableView* DBGrid1;  // the products to import
    QTableView* DBGrid2;  // the refused rows
    TStatusBar* StatusBar1;

    void SpeedButton1Click();
    void SpeedButton2Click();

    // How many products the window wrote; 0 until 导入 succeeds.
    int imported() const { return imported_; }

private:
    void buildBody();

    QString fileName_;
    productimport::Products products_;
    std::shared_ptr<Store> store_;
    int imported_ = 0;
};
