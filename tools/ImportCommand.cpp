/*
 * Imports products from a sheet file into the books at a given place, reporting progress on err
 * while reading and writing. Refused rows are always listed on err. If any row was refused and
 * skipBad is off, or no row is left, nothing is written and the result is 1. Otherwise it names
 * the ignored and computed columns, marks codes already in the store, writes the rows, and prints
 * a summary with the counts on out.
 */
#include "tools/ImportCommand.h"

#include "db/import/ProductWrite.h"
#include "db/import/SheetFile.h"
#include "db/store/Store.h"
#include "db/stores/StoreTool.h"
#include "tools/TerminalProgress.h"

#include <QDate>
#include <QStringList>

namespace {

// Adds the newline and writes UTF-8 bytes straight to the stream, whatever the stream's locale.
void say(FILE* f, const QString& text) {
    const QByteArray utf8 = (text + '\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), f);
}

}  // namespace

int importProducts(const QString& place, const QString& file, bool skipBad, FILE* out, FILE* err) {
    const std::shared_ptr<Store> store = stores::openBooks(place);
    TerminalProgress progress(err);
    const std::unique_ptr<sheet::SheetReader> sheet = sheet::openSheet(file);
    productimport::Products products =
        productimport::readProducts(*sheet, QDate::currentDate(), progress.bar(QStringLiteral("读取")));
    progress.done();

    for (const productimport::Refusal& r : products.refused) say(err, r.text());
    if (!products.refused.empty() && !skipBad) {
        say(err, QStringLiteral("没有导入：有 %1 行不能导入（加 --skip-bad 只导入其余的 %2 行）")
                     .arg(products.refused.size())
                     .arg(products.count()));
        return 1;
    }
    if (products.count() == 0) {
        say(err, QStringLiteral("没有导入：没有一行能导入"));
        return 1;
    }
    if (!products.header.unused.isEmpty()) say(out, "没有用到的列：" + products.header.unused.join(u'、'));
    if (!products.header.computed.isEmpty())
        say(out, "由程序计算、没有读取的列：" + products.header.computed.join(u'、'));

    // Codes found here end up in products.inStore, which the summary counts as new purchase rows.
    productimport::markCodesInStore(products, *store);
    const int written = productimport::writeProducts(store, products, progress.bar(QStringLiteral("写入")));
    progress.done();

    QString done = QStringLiteral("已导入 %1 个商品到“%2”").arg(written).arg(store->path());
    if (!products.inStore.empty())
        done += QStringLiteral("，其中 %1 个的商品编号原已有，作为新的进货行导入").arg(products.inStore.size());
    if (!products.refused.empty()) done += QStringLiteral("；跳过了不能导入的 %1 行").arg(products.refused.size());
    say(out, done + "。");
    return 0;
}
