/*
 * Runs one import: it picks a file, reads its products under a progress box, marks the codes the
 * store already has, and then shows the preview modally. The progress box lives only inside the
 * try block, so it closes before the preview opens.
 */
#include "datamgmt/ProductImport.h"

#include "datamgmt/SjdrUnit.h"
#include "db/access/ADOConnection.h"
#include "db/import/ProductWrite.h"
#include "db/import/SheetFile.h"
#include "platform/Platform.h"
#include "platform/ProgressBox.h"

#include <QDate>
#include <QFileInfo>

bool importSheet(QWidget* owner, platform::FileDialog& dialog, TADOConnection& connection) {
    const std::optional<QString> name = dialog.execute(owner);
    if (!name) return false;
    const std::shared_ptr<Store> store = connection.handle();
    productimport::Products products;
    try {
        platform::ProgressBox progress("正在读取“" + QFileInfo(*name).fileName() + "”…");
        const std::unique_ptr<sheet::SheetReader> reader = sheet::openSheet(*name);
        // A bad sheet is reported to the user with its message, while EImportStopped returns false
        // without any message.
        products =
            productimport::readProducts(*reader, QDate::currentDate(), [&](double f) { return progress.step(f); });
    } catch (const sheet::EBadSheet& e) {
        platform::notice(owner, "不能导入“" + *name + "”：" + e.message());
        return false;
    } catch (const productimport::EImportStopped&) {
        return false;
    }
    productimport::markCodesInStore(products, *store);
    TSjdrForm preview(*name, std::move(products), store);
    platform::showModal(&preview);
    // True only when the preview wrote at least one product.
    return preview.imported() > 0;
}
