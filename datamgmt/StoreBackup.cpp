#include "datamgmt/StoreBackup.h"

#include "core/Errors.h"
#include "db/access/ADOConnection.h"
#include "db/access/ConnectionString.h"
#include "db/stores/StoreCopy.h"
#include "db/stores/Stores.h"
#include "platform/Platform.h"
#include "platform/ProgressBox.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// A copy of the books' size is long work: it shows its progress, and 取消
// stops it with nothing written (`cancelled` then says so). `why` is told
// why a copy failed.
bool copyStoreTo(const QString& target, bool& cancelled, QString& why) {
    platform::ProgressBox box(QStringLiteral("正在备份数据…"));
    return stores::backUp(workingStorePath(), target, [&](const QString& from, const QString& to) {
        return platform::copyFile(
            from, to, true, [&](double done) { return box.step(done) || !(cancelled = true); }, &why);
    });
}

// Why the store could not be replaced by `chosen`, or empty when it was.
QString replaceStoreWith(const QString& chosen, TADOConnection& connection, bool& cancelled) {
    {
        // Every row of the chosen file is read: seconds for large books.
        platform::ProgressBox box(QStringLiteral("正在检查备份文件…"));
        const StoreCheckResult check =
            stores::checkFile(chosen, [&](double done) { return box.step(done) || !(cancelled = true); });
        if (cancelled) return {};
        if (!check.ok) return check.message;
    }
    connection.Close();
    const QString store = workingStorePath();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString kept = platform::unusedFileName(store + u'.' + stamp + QStringLiteral(".bak"));
    platform::ProgressBox box(QStringLiteral("正在恢复数据…"));
    if (!platform::replaceFileKeepingOld(chosen, store, kept,
                                         [&](double done) { return box.step(done) || !(cancelled = true); }))
        return "无法用“" + chosen + "”替换数据库文件“" + store + "”";
    return {};
}

// A failure of any kind is the command's own failure message.
template <class Step>
bool succeeded(Step step) {
    try {
        return step();
    } catch (...) {
        return false;
    }
}

}  // namespace

QString workingStorePath() {
    const QString path = connstr::dataSourcePath(connstr::shortForm(), platform::currentDirectory());
    // data.mdb may be a link to the books kept elsewhere: the copies are of,
    // and the restore replaces, the file it points to, never the link.
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? path : target;
}

void backUpStore(QWidget* owner, platform::FileDialog& dialog) {
    const auto name = dialog.execute(owner);
    if (!name || name->isEmpty()) return;
    const QString target = *name + QStringLiteral(".bak");
    QString why;
    bool cancelled = false;
    const bool copied = succeeded([&] {
        try {
            return copyStoreTo(target, cancelled, why);
        } catch (const EJxcError& e) {
            why = e.message();
            throw;
        }
    });
    if (copied) {
        platform::notice(owner, QStringLiteral("数据备份成功！"));
        return;
    }
    if (cancelled) {
        platform::notice(owner, QStringLiteral("已取消备份，没有写入文件！"));
        return;
    }
    // Why is told on a second line (a full disk, a folder without the right
    // to write, a server out of reach): trying again at once would not help.
    const QString text = QStringLiteral("数据备份失败，请重试！");
    platform::notice(owner, why.isEmpty() ? text : text + u'\n' + why);
}

void restoreStore(QWidget* owner, platform::FileDialog& dialog, TADOConnection& connection) {
    // A restore replaces a file; the books on a server are restored with
    // jxcdb load into an empty database, never from a till.
    bool onServer = false;
    if (!succeeded([&] {
            onServer = stores::heldElsewhere(workingStorePath());
            return true;
        }) ||
        onServer) {
        platform::notice(owner, QStringLiteral("数据恢复失败：账本在数据库服务器上，不能在这里恢复。\n"
                                               "要恢复服务器上的账本，请在服务器上新建一个空的数据库，"
                                               "用“jxcdb load 数据库地址 备份文件”载入备份，"
                                               "再用“jxcdb link”让各台电脑连接它。"));
        return;
    }
    const auto name = dialog.execute(owner);
    if (!name || name->isEmpty()) return;
    QString why;
    bool cancelled = false;
    const bool replaced = succeeded([&] {
        why = replaceStoreWith(*name, connection, cancelled);
        return why.isEmpty();
    });
    if (cancelled) {
        platform::notice(owner, QStringLiteral("已取消恢复，账本没有改动！"));
        return;
    }
    if (!replaced) {
        // The second line says why, since trying the same file again cannot help.
        const QString text = QStringLiteral("数据恢复失败，请重试！");
        platform::notice(owner, why.isEmpty() ? text : text + u'\n' + why);
        return;
    }
    // Every window still holds the replaced books: a fresh start opens the restored ones.
    platform::notice(owner, QStringLiteral("数据恢复成功！\n程序将重新启动，打开恢复后的账本。"));
    platform::restartProgram(owner);
}
