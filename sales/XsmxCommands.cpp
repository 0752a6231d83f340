// The sales detail window's own commands: showing, the date check box, the
// searches, the export and closing.
#include "sales/XsmxUnit.h"

#include "datamgmt/SheetExport.h"
#include "db/access/RecordSearch.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

void TXsmxForm::FormShow() {
    forgetReceipts();
    // The grid keeps the rows of the last search; only the inputs start afresh.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
    const QDate day = today();
    DateTimePicker1->setDate(day);
    DateTimePicker2->setDate(day);
    // The lines may have been read long before, at this program's first
    // sale, which goes through them; the first showing brings them up to
    // every line committed until now, other tills' included.
    if (!shownBefore_) {
        shownBefore_ = true;
        platform::guarded(this, [this] { ADOQuery1.CatchUp(); });
    }
}

void TXsmxForm::CheckBox1Click() {
    const bool on = CheckBox1->isChecked();
    DateTimePicker1->setEnabled(on);
    DateTimePicker2->setEnabled(on);
}

void TXsmxForm::Button1Click() {
    forgetReceipts();
    if (CheckBox1->isChecked()) DateSearch(ADOQuery1, salesSearch(), DateTimePicker1->date(), DateTimePicker2->date());
    else
        TextSearch(ADOQuery1, salesSearch(),
                   {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(), Edit5->text(), Edit6->text()});
}

void TXsmxForm::Button2Click() {
    forgetReceipts();
    ShowAll(ADOQuery1, salesSearch());
}

void TXsmxForm::SpeedButton3Click() { close(); }

void TXsmxForm::SpeedButton2Click() { exportQuery(this, SaveDialog1, ADOQuery1); }
void TXsmxForm::N6Click() { exportQuery(this, SaveDialog1, ADOQuery1); }
