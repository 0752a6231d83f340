#include "app/Startup.h"

#include "app/MainUnit.h"
#include "purchasing/XzspUnit.h"
#include "reports/SphzUnit.h"
#include "reports/XstjUnit.h"
#include "sales/ReceiptDesk.h"
#include "sales/XpszUnit.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"
#include "stock/KcglUnit.h"

#include "datamgmt/StartCheck.h"
#include "db/access/ADOQuery.h"
#include "platform/Platform.h"

void CreateWindows() {
    // A command that fails never leaves a half-filled row behind to be posted later.
    platform::setAfterErrorHook(&TADOQuery::CancelAllPending);
    platform::showWaitCursorWhileTheStoreWaits();
    MainForm = new TMainForm;
    // The windows that write the main window's products are made with its
    // product query and its re-read; the sale window with the sales detail
    // window as well, made before it.
    TMainForm* main = MainForm;
    const auto rereadProducts = [main] { main->RereadProducts(); };
    XzspForm = new TXzspForm(main->ADOQuery1, rereadProducts);
    XsmxForm = new TXsmxForm;
    XsspForm = new TXsspForm(main->ADOQuery1, *XsmxForm, rereadProducts);
    XsmxForm->correctWith(*XsspForm);
    XstjForm = new TXstjForm;
    KcglForm = new TKcglForm([main] { main->show(); });
    SphzForm = new TSphzForm;
    XpszForm = new TXpszForm;
    ReceiptDesk = new TReceiptDesk(MainForm->ADOConnection1, [detail = XsmxForm] { detail->forgetReceipts(); });
}

bool StartProgram() {
    // The start-up is one command, its check of the store included: a
    // locked store costs it one wait in all, and a server is asked once
    // what other tills changed.
    const platform::CommandScope startUp;
    // Reaching a server may take a while before any window is there: the
    // box with 取消 shows for it too, and nothing seen is frozen.
    platform::showWaitCursorWhileTheStoreWaits();
    // A file that is not the books is told once, before seven windows each
    // fail on it and an empty main window makes the books look lost.
    std::shared_ptr<Store> opened;
    if (const QString why = storeRefusalAtStart(opened); !why.isEmpty()) {
        platform::notice(nullptr, why);
        return false;
    }
    CreateWindows();
    MainForm->show();
    return true;
}

template <class Form>
static void destroy(Form*& form) {
    delete form;
    form = nullptr;
}

void DestroyWindows() {
    destroy(ReceiptDesk);
    destroy(XpszForm);
    destroy(SphzForm);
    destroy(KcglForm);
    destroy(XstjForm);
    destroy(XsspForm);
    destroy(XsmxForm);
    destroy(XzspForm);
    destroy(MainForm);
}

std::optional<int> TellAndEnd(const QStringList& arguments) {
    if (arguments.size() != 3 || arguments[1] != QLatin1String("--message")) return std::nullopt;
    platform::notice(nullptr, arguments[2]);
    return 1;
}
