#include "bench/jxc-bench/ScanToReceipt.h"

#include "app/MainUnit.h"
#include "platform/ScriptedInteraction.h"
#include "sales/XpszUnit.h"
#include "sales/receipt/ReceiptSettings.h"
#include "tests/ui/FakePrinter.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>

#include <memory>

namespace bench {

Operation scanToReceipt(platform::ScriptedInteraction& user) {
    // One printer per run: it takes one receipt and keeps its bytes.
    auto printer = std::make_shared<std::unique_ptr<FakePrinter>>();
    auto code = std::make_shared<QString>();
    return {QStringLiteral("scan to receipt"),
            [&user, printer, code] {
                *printer = std::make_unique<FakePrinter>();
                receipt::Settings s;
                s.kind = receipt::PrinterKind::Network;
                s.host = QStringLiteral("127.0.0.1");
                s.port = (*printer)->port();
                s.till = QStringLiteral("bench");
                s.shopName = QStringLiteral("街角小店");
                receipt::writeSettings(TXpszForm::iniPath(), s);
                MainForm->ADOQuery1.First();
                *code = MainForm->ADOQuery1.FieldByName(QStringLiteral("商品编号")).AsString();
                answerSaleWindow(user);
            },
            [printer, code] {
                MainForm->Edit1->setText(*code);
                MainForm->Edit1KeyPress();
                MainForm->DBGridEh1KeyPress();
                MainForm->N31->trigger();
                // The printer has every byte once the program closed its side.
                (*printer)->received();
                // Other operations' sales print no receipts.
                QFile::remove(TXpszForm::iniPath());
            },
            {}};
}

}  // namespace bench
