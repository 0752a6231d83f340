#include "tools/ImportCommand.h"

#include "db/import/ProductWrite.h"
#include "db/import/SheetFile.h"
#include "db/store/Store.h"
#include "db/stores/StoreTool.h"

#include <QDate>
#include <QStringList>

#include <unistd.h>

namespace {

void say(FILE* f, const QString& text) {
    const QByteArray utf8 = (text + '\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), f);
}

// A line of progress on a terminal, rewritten in place; nothing elsewhere.
class TerminalProgress {
public:
    explicit TerminalProgress(FILE* f) : f_(isatty(fileno(f)) ? f : nullptr) {}
    ~TerminalProgress() { done(); }
    productimport::Progress step(const QString& what) {
        return [this, what](double fraction) {
            const int percent = int(fraction * 100);
            if (f_ && percent != shown_) {
                shown_ = percent;
                const QByteArray line = ("\r" + what + " " + QString::number(percent) + "%").toUtf8();
                std::fwrite(line.constData(), 1, size_t(line.size()), f_);
                std::fflush(f_);
                open_ = true;
            }
            return true;
        };
    }
    void done() {
        if (f_ && open_) std::fputs("\r\033[K", f_);
        open_ = false;
        shown_ = -1;
    }

private:
    FILE* f_;
    int shown_ = -1;
    bool open_ = false;
};

}  // namespace

int importProducts(const QString& place, const QString& file, bool skipBad, FILE* out, FILE* err) {
    const std::shared_ptr<Store> store = stores::openBooks(place);
    TerminalProgress progress(err);
    const std::unique_ptr<sheet::SheetReader> sheet = sheet::openSheet(file);
    productimport::Products products = productimport::readProducts(*sheet, QDate::currentDate(), progress.step("读取"));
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

    productimport::markCodesInStore(products, *store);
    const int written = productimport::writeProducts(store, products, progress.step("写入"));
    progress.done();

    QString done = QStringLiteral("已导入 %1 个商品到“%2”").arg(written).arg(store->path());
    if (!products.inStore.empty())
        done += QStringLiteral("，其中 %1 个的商品编号原已有，作为新的进货行导入").arg(products.inStore.size());
    if (!products.refused.empty()) done += QStringLiteral("；跳过了不能导入的 %1 行").arg(products.refused.size());
    say(out, done + "。");
    return 0;
}
