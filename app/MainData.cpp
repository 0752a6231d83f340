// The main window's data management commands: the export of the product
// query, backup and restore of the store, and the import of products.
#include "app/MainUnit.h"

#include "datamgmt/ProductImport.h"
#include "datamgmt/SheetExport.h"
#include "db/access/Reconnect.h"
#include "datamgmt/StoreBackup.h"

void TMainForm::SpeedButton4Click() { exportQuery(this, SaveDialog1, ADOQuery1); }
void TMainForm::N28Click() { exportQuery(this, SaveDialog1, ADOQuery1); }
void TMainForm::N8Click() { backUpStore(this, SaveDialog1); }
void TMainForm::N9Click() { restoreStore(this, OpenDialog1, ADOConnection1); }

void TMainForm::N29Click() {
    // The grid shows the products brought in, freshly read.
    if (importSheet(this, OpenDialog2, ADOConnection1))
        Reconnect(ADOConnection1, ADOQuery1, QStringLiteral("select * from jxc"), ADOQuery2,
                  QStringLiteral("select * from kcbj"));
}
