#include "db/pg/StoreLink.h"

#include "core/Errors.h"
#include "core/FileErrors.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgUri.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFirstLine[] = "JXC-SERVER";
// A link is two short lines; anything longer is something else gone wrong.
constexpr qint64 kMaxSize = 64 * 1024;

const QString kPasswordAdvice = QStringLiteral("请把密码写在 ~/.pgpass 文件里，或由环境变量 PGPASSWORD 提供");

QString notAUri(const QString& text) {
    return "“" + pg::shownUri(text) + "”不是 PostgreSQL 的连接地址：它应以 postgresql:// 或 postgres:// 开头";
}

}  // namespace

namespace {

// A UTF-8 byte order mark, as some Windows editors put before the text.
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// The text after a byte order mark and blank lines.
QByteArray bodyOf(QByteArray bytes) {
    if (bytes.startsWith(kByteOrderMark)) bytes.remove(0, kByteOrderMark.size());
    qsizetype i = 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    return bytes.mid(i);
}

// A till's data folder does not exist before the program first ran there.
// Its parents are made as mkdir -p makes them; the folder itself, which will
// hold the books' backups, is the user's alone.
void makeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) throw EInOutError("无法创建文件夹“" + parent + "”");
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0) {
        if (errno == EEXIST) return;
        throw EInOutError("无法创建文件夹“" + folder + "”：" + fileErrorText(errno));
    }
    ::chmod(native.constData(), 0700);  // the umask may have taken the owner's bits too
    syncFolder(parent);
}

}  // namespace

std::optional<QString> readStoreLink(const QString& path) {
    if (std::optional<StoreLinkTarget> target = readStoreLinkTarget(path)) return target->uri;
    return std::nullopt;
}

std::optional<StoreLinkTarget> readStoreLinkTarget(const QString& path) {
    QFile f(path);
    // What cannot be read here is no link; opening it as a store says why.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // A store file starts "SQLite format 3"; a link starts with the word,
    // however an editor saved it: a byte order mark, blanks, lower case.
    const QByteArray head = bodyOf(f.read(256));
    if (!head.left(qstrlen(kFirstLine)).toUpper().startsWith(kFirstLine)) return std::nullopt;

    const QString file = "链接文件“" + path + "”";
    const QString badForm = file + "格式不对，";
    f.seek(0);
    const QByteArray all = f.read(kMaxSize + 1);
    if (all.size() > kMaxSize) throw EDatabaseError(badForm + "它太大了，应只有两行：JXC-SERVER 和服务器的连接地址");
    QList<QByteArray> lines = bodyOf(all).split('\n');
    for (QByteArray& line : lines) line = line.trimmed();
    if (lines[0].toUpper() != kFirstLine) throw EDatabaseError(badForm + "它的第一行应是 JXC-SERVER");
    const QString uri = lines.size() > 1 ? QString::fromUtf8(lines[1]) : QString();
    if (uri.isEmpty())
        throw EDatabaseError(badForm + "缺少第二行：服务器的连接地址（postgresql://用户@主机:端口/数据库）");
    if (!pg::isServerUri(uri)) throw EDatabaseError(badForm + "它的第二行" + notAUri(uri));
    if (pg::hasPassword(uri))
        throw EDatabaseError(file + "里写有密码，本程序不会用它。请从链接文件里删去密码，" + kPasswordAdvice);
    StoreLinkTarget target{uri};
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QList<QByteArray> setting = lines[i].split('=');
        bool ok = false;
        const int seconds = setting.size() == 2 && setting[0].trimmed() == "wait" ? setting[1].trimmed().toInt(&ok) : 0;
        if (i != 2 || !ok || seconds < 1 || seconds > 3600)
            throw EDatabaseError(badForm +
                                 "它只应有两行：JXC-SERVER 和服务器的连接地址；第三行可以是“wait=秒数”"
                                 "（1 到 3600），即等待服务器应答的最长时间");
        target.waitSeconds = seconds;
    }
    return target;
}

void writeStoreLink(const QString& path, const QString& uri) {
    if (!pg::isServerUri(uri) || uri.contains('\n') || uri.contains('\r')) throw EJxcError(notAUri(uri));
    if (pg::hasPassword(uri))
        throw EJxcError("连接地址里有密码，链接文件不保存密码。" + kPasswordAdvice + "，再写不带密码的地址");
    // What libpq cannot read would only fail at every start of the program.
    if (const QString why = pg::uriFault(uri); !why.isEmpty())
        throw EJxcError("“" + pg::shownUri(uri) + "”不是有效的 PostgreSQL 连接地址（libpq：" + why + "）");

    makeFolder(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const QString file = "“" + path + "”";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) throw EJxcError(file + "已存在，不会覆盖它");
        throw EInOutError("无法创建" + file + "：" + fileErrorText(errno));
    }
    ::fchmod(fd, 0600);  // the umask may only have taken bits away; make it exact
    const QByteArray text = QByteArray(kFirstLine) + '\n' + uri.toUtf8() + '\n';
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(native.constData());
        throw EInOutError("无法写入" + file + "：" + fileErrorText(error));
    }
    syncFolder(QFileInfo(path).absolutePath());
}
