/*
 * Tells a link file from any other file by its exact first line, and returns the server URI from
 * its second line.
 */
#include "db/StoreLink.h"

#include "db/Errors.h"

#include <QFile>

std::optional<QString> readStoreLink(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // The 11 bytes include the newline, so any file that starts otherwise, such as a SQLite store,
    // gives nullopt rather than an error.
    const QByteArray head = f.read(11);
    if (head != "JXC-SERVER\n") return std::nullopt;
    const QString uri = QString::fromUtf8(f.readLine(4096)).trimmed();
    if (!uri.startsWith(QStringLiteral("postgresql://")) && !uri.startsWith(QStringLiteral("postgres://")))
        throw EDatabaseError("“" + path + "”是数据库服务器的链接文件，但第二行不是 postgresql:// 开头的服务器地址");
    return uri;
}

void writeStoreLink(const QString&, const QString&) {}
