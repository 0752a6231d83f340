/*
 * Turns SQLite result codes into the user's messages. explanation() gives the full sentence for a
 * code. storeErrorText() puts a caller's context before it and the engine's own message after it.
 * throwStoreError() throws that text as an EDatabaseError. storeFaultReason() gives a shorter
 * reason with no context, for naming what is wrong with a file.
 */
#include "db/sqlite/StoreErrors.h"

#include "core/Errors.h"

#include <sqlite3.h>

namespace {

QString explanation(int code) {
    // Only the primary code counts: an extended code such as SQLITE_IOERR_SHORT_READ (522) masks
    // to 10, SQLITE_IOERR, and takes that case's text.
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral(
                "数据库文件正被另一个程序（或本程序的另一个副本）锁定，等待后仍无法使用，这一步没有完成。"
                "请稍后再试，或先关闭正在使用它的程序");
        case SQLITE_READONLY:
            return QStringLiteral(
                "数据库文件是只读的，修改没有保存。请检查文件及其文件夹的写入权限，或它是否在只读的磁盘上");
        case SQLITE_FULL:
            return QStringLiteral("磁盘已满，修改没有保存。请腾出磁盘空间后再试");
        case SQLITE_CORRUPT:
            return QStringLiteral(
                "数据库文件不完整或已损坏，无法读取。请用备份恢复数据库（数据管理 → 数据恢复，"
                "选数据文件夹里 backups 文件夹中的备份）");
        case SQLITE_NOTADB:
            return QStringLiteral("它不是有效的数据库文件，或文件不完整、已严重损坏");
        case SQLITE_CANTOPEN:
            return QStringLiteral("无法打开数据库文件：文件不存在、没有访问权限，或它所在的文件夹无法访问");
        case SQLITE_IOERR:
            return QStringLiteral("读写数据库文件时出现磁盘错误，这一步没有完成。请检查磁盘后再试");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("没有访问数据库文件的权限");
        case SQLITE_CONSTRAINT:
            return QStringLiteral("数据库拒绝了这个值：它不符合该列的要求，修改没有保存");
        case SQLITE_NOMEM:
            return QStringLiteral("内存不足，数据库无法完成这一步");
        case SQLITE_TOOBIG:
            return QStringLiteral("数据太长，数据库无法保存");
        case SQLITE_SCHEMA:
            return QStringLiteral("数据库的结构刚被其他程序改动，请再试一次");
        case SQLITE_PROTOCOL:
            return QStringLiteral("无法锁定数据库文件，请再试一次");
        case SQLITE_ERROR:
            return QStringLiteral("SQL 语句有误，或数据库缺少它用到的表或列，数据库无法执行");
        // Codes with no case of their own, extended ones included once masked, get the generic
        // failure.
        default:
            return QStringLiteral("数据库操作失败");
    }
}

}  // namespace

QString storeErrorText(int code, const QString& engineText, const QString& context) {
    // With a context the result reads context + "：" + explanation + "。", and then, when the engine
    // gave one, a new line with its message.
    QString text = context.isEmpty() ? explanation(code) : context + "：" + explanation(code);
    text += QStringLiteral("。");
    if (!engineText.isEmpty()) text += "\n数据库引擎报告：" + engineText;
    return text;
}

void throwStoreError(int code, const QString& engineText, const QString& context) {
    throw EDatabaseError(storeErrorText(code, engineText, context));
}

QString storeFaultReason(int code, const QString& engineText) {
    QString reason;
    // Groups codes more coarsely than explanation(): a read-only file is reported here as lacking
    // permission, and SQLITE_CONSTRAINT, SQLITE_SCHEMA and the others fall to the default reason.
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            reason = QStringLiteral("文件不完整或已损坏");
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            reason = QStringLiteral("它正被另一个程序锁定，请稍后再试");
            break;
        case SQLITE_CANTOPEN:
            reason = QStringLiteral("无法打开它：没有访问权限，或它所在的文件夹无法访问");
            break;
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_READONLY:
            reason = QStringLiteral("没有访问它的权限");
            break;
        case SQLITE_FULL:
            reason = QStringLiteral("磁盘空间不足");
            break;
        case SQLITE_IOERR:
            reason = QStringLiteral("读写它时出现磁盘错误");
            break;
        case SQLITE_NOMEM:
            reason = QStringLiteral("内存不足");
            break;
        default:
            reason = QStringLiteral("无法读取它");
            break;
    }
    // The engine's text follows in parentheses only when it is not empty.
    return engineText.isEmpty() ? reason : reason + "（SQLite：" + engineText + "）";
}
