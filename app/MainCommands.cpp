// The main window's own commands: searches, the windows it only shows, and
// the outside programs and addresses.
#include "app/MainUnit.h"

#include "db/access/RecordSearch.h"
#include "platform/DBGridEh.h"
#include "platform/Platform.h"
#include "reports/SphzUnit.h"
#include "reports/XstjUnit.h"
#include "sales/XpszUnit.h"
#include "sales/XsmxUnit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>

void TMainForm::Button1Click() {
    if (CheckBox1->isChecked())
        DateSearch(ADOQuery1, productSearch(), DateTimePicker1->date(), DateTimePicker2->date());
    else
        TextSearch(ADOQuery1, productSearch(),
                   {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(), Edit5->text(), Edit6->text()});
}

void TMainForm::Button2Click() { ShowAll(ADOQuery1, productSearch()); }

void TMainForm::Edit1KeyPress() { searchOnEnter(Edit1); }
void TMainForm::Edit2KeyPress() { searchOnEnter(Edit2); }
void TMainForm::Edit3KeyPress() { searchOnEnter(Edit3); }
void TMainForm::Edit4KeyPress() { searchOnEnter(Edit4); }
void TMainForm::Edit5KeyPress() { searchOnEnter(Edit5); }
void TMainForm::Edit6KeyPress() { searchOnEnter(Edit6); }

void TMainForm::searchOnEnter(QLineEdit* field) {
    Button1Click();
    // A scanned code names one product: its row becomes current and Enter
    // in the grid sells it. Otherwise the next scan replaces the text.
    const QString code = Edit1->text();
    // The code as typed first; then, where no code is that, whatever its
    // letter case (a scanner with Caps Lock on types "p0005" for P0005).
    int found = -1, matches = 0;
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        if (code.isEmpty() || ADOQuery1.RecordCount() == 0 || matches > 0) break;
        const int col = ADOQuery1.fieldIndex(QStringLiteral("商品编号"));
        for (int r = 0; r < ADOQuery1.recordCount() && matches < 2; ++r)
            if (ADOQuery1.cellText(r, col).compare(code, cs) == 0) {
                found = r;
                ++matches;
            }
    }
    if (matches == 1) {
        ADOQuery1.SetRecNo(found + 1);
        DBGridEh1->view()->setFocus();
        scanRoad_ = true;
        return;
    }
    scanRoad_ = false;
    field->setFocus();
    field->selectAll();
}
void TMainForm::N19Click() { ShowAll(ADOQuery1, productSearch()); }

void TMainForm::SpeedButton10Click() { platform::showModal(XsmxForm); }
void TMainForm::N6Click() { platform::showModal(XsmxForm); }
void TMainForm::N23Click() { platform::showModal(XsmxForm); }
void TMainForm::N7Click() { platform::showModal(XstjForm); }
void TMainForm::N24Click() { platform::showModal(XstjForm); }
void TMainForm::SpeedButton11Click() { platform::showModal(SphzForm); }

void TMainForm::N10Click() { platform::startCalculator(); }
void TMainForm::N11Click() { platform::startTextEditor(); }
void TMainForm::N30Click() { platform::showModal(XpszForm); }
void TMainForm::N13Click() { platform::openAddress(QString::fromLatin1(maker::kCommonQuestions)); }
void TMainForm::N14Click() { platform::openAddress(QString::fromLatin1(maker::kSupportMail)); }
void TMainForm::N15Click() { platform::openAddress(QString::fromLatin1(maker::kWebSite)); }
