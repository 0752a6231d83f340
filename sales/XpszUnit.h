#pragma once
// The receipt settings window (小票设置): where this till's receipts go and
// what they say, kept in receipt.ini beside the books. Each till its own.
#include "platform/Form.h"
#include "sales/receipt/ReceiptSettings.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

class TXpszForm : public TForm {
    Q_OBJECT
public:
    TXpszForm();

    QFrame* Panel1;  // the header strip
    QLabel *Label1, *Label2;
    QToolButton* SpeedButton1;  // 保存
    QToolButton* SpeedButton2;  // 打印测试
    QToolButton* SpeedButton3;  // 退出
    QComboBox* ComboBox1;       // 打印机
    QLineEdit* Edit1;           // 设备文件
    QLineEdit* Edit2;           // 网络地址
    QLineEdit* Edit3;           // 打印队列 / 系统打印机
    QLineEdit* Edit4;           // PDF 文件
    QComboBox* ComboBox2;       // 纸宽
    QComboBox* ComboBox3;       // 编码
    QCheckBox* CheckBox1;       // 每次销售后打印
    QCheckBox* CheckBox2;       // 切纸
    QCheckBox* CheckBox3;       // 打开钱箱
    QLineEdit* Edit5;           // 收银台
    QLineEdit* Edit6;           // 店名
    QLineEdit* Edit7;           // 地址
    QLineEdit* Edit8;           // 电话
    QLineEdit* Edit9;           // 页脚

    // The file the window reads and writes.
    static QString iniPath();

    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void ComboBox1Change();
    void FormShow() override;

    // The settings as the fields hold them; a field that does not fit its
    // key leaves `problem` saying which.
    receipt::SettingsRead fieldsSettings() const;
    void showSettings(const receipt::Settings& s);
};

extern TXpszForm* XpszForm;
