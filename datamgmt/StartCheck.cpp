#include "datamgmt/StartCheck.h"

#include "datamgmt/StoreBackup.h"
#include "db/stores/AutoBackup.h"
#include "db/stores/Stores.h"

#include <QDir>
#include <QFileInfo>

namespace {

// How to put the books back: the newest automatic backup, else one made with 数据备份.
QString restoreAdvice(const QString& store) {
    const QString folder = QFileInfo(store).absolutePath();
    const QString name = QFileInfo(store).fileName();
    const QStringList backups = autobackup::backupsIn(autobackup::folderFor(store));
    const QString steps = "请关闭这个提示，在数据文件夹“" + folder + "”里把 " + name + " 移走（或改名），";
    if (!backups.isEmpty())
        return "要用自动备份恢复账本：" + steps + "再把 backups 文件夹里最新的备份“" + backups.last() +
               "”复制到数据文件夹，改名为 " + name + "，然后重新启动本程序。";
    return "数据文件夹的 backups 文件夹里没有自动备份。如果有用“数据备份”做的备份文件（.bak），" + steps +
           "再把备份文件复制到数据文件夹，改名为 " + name + "，然后重新启动本程序。";
}

}  // namespace

QString storeRefusalAtStart(std::shared_ptr<Store>& opened) {
    const QString store = workingStorePath();
    const stores::StartVerdict verdict = stores::checkAtStart(store, opened);
    switch (verdict.fault) {
        case stores::StartVerdict::None:
            return {};
        case stores::StartVerdict::MalformedLink:
            return verdict.message + "。\n本程序没有打开它。请关闭本程序，改正链接文件，或把它移走后用“jxcdb link " +
                   QFileInfo(store).fileName() + " 连接地址”重新写它。";
        case stores::StartVerdict::ServerNotReached:
            // Books on a server: reached once, so that a server that cannot be
            // reached, or is no store of this program, is told once too.
            return "链接文件“" + store + "”所指的账本：" + verdict.message +
                   "。\n本程序没有打开它。请检查网络、服务器和链接文件，然后重新启动本程序。";
        case stores::StartVerdict::RightsMissing:
            return "链接文件“" + store + "”所指的账本：" + verdict.message +
                   "\n本程序没有打开它，也没有改动它。授予权限后请重新启动本程序。";
        case stores::StartVerdict::NotThisProgramsBooks:
            return verdict.message + "。\n本程序没有打开它，也没有改动它。" + restoreAdvice(store);
    }
    return {};
}
