#include "db/stores/StoreTool.h"

#include "core/Errors.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgCopy.h"
#include "db/pg/PgErrors.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgStore.h"
#include "db/pg/PgTransaction.h"
#include "db/pg/PgUri.h"
#include "db/pg/StoreLink.h"
#include "db/sqlite/FileCheck.h"
#include "db/sqlite/FileTables.h"
#include "db/sqlite/StoreFile.h"
#include "db/stores/ServerBooks.h"
#include "db/stores/Stores.h"
#include "db/store/TableCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace stores {

namespace {

PasswordPrompt& prompt() {
    static PasswordPrompt p;
    return p;
}

// What `connect` makes of `uri`. When the server wants a password that
// nobody gave and someone can be asked, it asks, as psql does; libpq takes
// it from PGPASSWORD, which lives only in this process, and only while
// connecting unless `keep` (a store connects again after a break).
template <class Connect>
auto askingForPassword(const QString& uri, bool keep, Connect connect) -> decltype(connect()) {
    try {
        return connect();
    } catch (const pg::EPasswordNeeded&) {
        std::optional<QByteArray> password;
        if (prompt()) password = prompt()("用户 " + pg::loginRole(uri) + " 的密码：");
        if (!password) throw;
        ::setenv("PGPASSWORD", password->constData(), 1);
        explicit_bzero(password->data(), size_t(password->size()));
        struct Forget {
            bool keep;
            ~Forget() {
                if (!keep) ::unsetenv("PGPASSWORD");
            }
        } forget{keep};
        return connect();
    }
}

std::unique_ptr<pg::Connection> connectTo(const QString& uri) {
    return askingForPassword(uri, false, [&] { return std::make_unique<pg::Connection>(uri); });
}

// The numbers of products and sales lines in `c`'s store.
QString counts(pg::Connection& c) {
    const pg::Result r = c.exec("SELECT (SELECT count(*) FROM jxc), (SELECT count(*) FROM xsmx)");
    return r.text(0, 0) + " 种商品，" + r.text(0, 1) + " 条销售明细";
}

// Whether `place` names a server: a URI, or libpq's key=value settings
// ("host=shop dbname=jxc") where no file of that name is. Such settings are
// never taken for a file name, which would show their password back and
// could even make a file named with it.
bool namesServer(const QString& place) {
    if (pg::isServerUri(place)) return true;
    return pg::isConnectionText(place) && pg::uriFault(place).isEmpty() && !QFileInfo::exists(place);
}

}  // namespace

void setPasswordPrompt(PasswordPrompt p) { prompt() = std::move(p); }

QString withoutPasswords(QString message, const QStringList& places) {
    for (const QString& place : places)
        if (pg::isConnectionText(place) && pg::hasPassword(place)) message = pg::scrubPasswords(message, place);
    return pg::scrubPasswords(message);
}

QString connectionTextFault(const QString& text) {
    if (pg::isServerUri(text)) return {};
    return "“" + pg::shownUri(text) + "”不是以 postgresql:// 开头的连接地址";
}

QString backupFault(const QString& place) {
    return namesServer(place) ? QStringLiteral("backup 只用于数据库文件") : QString();
}

std::shared_ptr<Store> openBooks(const QString& place) {
    if (!namesServer(place)) {
        const QString path = QFileInfo(place).absoluteFilePath();
        if (!heldElsewhere(path))
            if (const StoreCheckResult r = checkStoreIdentity(path); !r.ok) throw EDatabaseError(r.message);
        return open(path);
    }
    // The password is kept for the tool's short run.
    return askingForPassword(place, true, [&]() -> std::shared_ptr<Store> { return PgStore::open(place); });
}

QString create(const QString& place) {
    if (!namesServer(place)) {
        createEmptyStore(place);
        return "已创建空的数据库“" + place + "”。";
    }
    const auto c = connectTo(place);
    pg::Transaction t(*c);
    const bool made = pg::createServerStore(*c);
    t.commit();
    return made ? "已在数据库“" + c->shownUri() + "”中创建本程序的表。"
                : "已在数据库“" + c->shownUri() + "”中加上本程序较新版本的表和触发器，其他数据没有改动。";
}

StoreCheckResult check(const QString& place, bool repair) {
    std::optional<QString> uri;
    if (namesServer(place)) uri = place;
    else uri = readStoreLink(place);
    if (!uri) {
        const StoreCheckResult whole = checkStore(place);
        if (!whole.ok) return whole;
        // Sums another program's write left wrong are no fault of the books
        // (a backup or a restore takes the file as it is, and the opening
        // makes them anew when the count tells), but the tool names them.
        const QString differ = keptSumsFault(place);
        if (differ.isEmpty()) return whole;
        if (!repair)
            return {false, "“" + place + "”的数据有误：" + differ + "。可用 jxcdb check --repair 按各行重新计算。"};
        remakeKeptSums(place);
        return {true, whole.message + differ + "，已按各行重新计算。"};
    }
    const auto c = connectTo(*uri);
    return pg::checkServerStore(*c, repair);
}

QString load(const QString& connectionText, const QString& file, const ToolProgress& progress) {
    const auto c = connectTo(connectionText);
    loadFileIntoServer(file, *c, progress);
    return "已把“" + file + "”的数据载入数据库“" + c->shownUri() + "”：" + counts(*c) + "。";
}

QString link(const QString& file, const QString& connectionText) {
    writeStoreLink(file, connectionText);
    return "已写入链接文件“" + file + "”，它指向数据库“" + pg::shownUri(connectionText) + "”。";
}

QString createSample(const QString& place, TableSource& books, qint64 products, qint64 lines,
                     const ToolProgress& progress) {
    // The threshold row besides the products and the lines.
    const double total = double(products + lines + 1);
    CountingSource sample(books, [&](qint64 rows) {
        if (progress) progress(double(rows) / total);
    });
    if (!namesServer(place)) {
        writeNewFile(place, sample);
        return "已创建示例数据库“" + place + "”：" + QString::number(products) + " 种商品，" + QString::number(lines) +
               " 条销售明细。";
    }
    const auto c = connectTo(place);
    pg::loadIntoServer(*c, sample);
    return "已在数据库“" + c->shownUri() + "”中填入示例数据：" + counts(*c) + "。";
}

void writeNewFile(const QString& path, TableSource& books) {
    createEmptyStore(path);
    try {
        // Nothing to protect while the file is being made.
        sqlitestore::FileTableTarget into(path, "无法写入“" + path + "”", false);
        copyTables(books, into);
        into.commit();
    } catch (...) {
        ::unlink(QFile::encodeName(path).constData());
        throw;
    }
}

}  // namespace stores
