// jxcdb: makes and checks store files and server stores, and links to them.
#include "db/AutoBackup.h"
#include "db/Errors.h"
#include "db/StoreCheck.h"
#include "db/StoreFile.h"
#include "db/StoreLink.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgCopy.h"
#include "db/pg/PgErrors.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgTransaction.h"
#include "db/pg/PgUri.h"
#include "tools/PasswordPrompt.h"
#include "tools/SampleData.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "用法：\n"
    "  jxcdb init FILE|URI\n"
    "      创建一个空的数据库文件（只有一行库存报警数）；或在服务器上一个空的数据库里\n"
    "      创建本程序的表、函数和一行库存报警数。\n"
    "  jxcdb sample FILE|URI [--products N] [--lines M] [--seed S] [--until YYYY-MM-DD]\n"
    "      创建数据库文件（或填满服务器上一个空的数据库）并填入示例数据：N 种商品（默认 200），\n"
    "      M 条销售明细（默认 5000），随机种子 S（默认 1）；销售日期在 --until（默认今天）之前的\n"
    "      两年内，进货日期从那之前一年起，都不早于 2014-01-01。\n"
    "  jxcdb check FILE|URI\n"
    "      检查 FILE 或服务器上的数据库是否是本程序的数据库；FILE 是链接文件时，\n"
    "      检查它指向的服务器数据库。\n"
    "  jxcdb load URI FILE\n"
    "      把数据库文件 FILE 的全部数据在一个事务里复制到服务器上一个空的数据库，\n"
    "      空文本仍是空文本；出错时服务器上什么也不留下。\n"
    "  jxcdb link FILE URI\n"
    "      写一个指向服务器数据库的链接文件 FILE（如 data.mdb）：第一行 JXC-SERVER，\n"
    "      第二行 URI；FILE 所在的文件夹还没有时建立它（只有本用户能进入）。\n"
    "      URI 里不能有密码：密码写在 ~/.pgpass 文件里，或由环境变量 PGPASSWORD 提供。\n"
    "  jxcdb backup FILE\n"
    "      把 FILE 的一致副本写到它旁边的 backups 文件夹，名为 data-年月日-时分秒.mdb，\n"
    "      检查无误后才放入，只保留最新的 30 个；失败的原因写在 FILE 旁边的\n"
    "      backup-failure.txt 里，程序下次显示主窗口时告诉用户。不改动 FILE。\n"
    "  jxcdb --help\n"
    "      显示本说明。\n"
    "URI 是以 postgresql:// 或 postgres:// 开头的 PostgreSQL 连接地址，\n"
    "如 postgresql://用户@主机:5432/数据库。服务器要求密码而 ~/.pgpass 和 PGPASSWORD 都没有提供时，\n"
    "在终端里运行的 jxcdb 会询问密码（输入时不显示）。\n"
    "init、sample 和 link 不会覆盖已有的文件；init、sample 和 load 只用服务器上空的数据库（init 也给较早版本建立的数据库加上记录改动的表）。\n"
    "退出码：0 成功，1 失败，2 用法错误。\n";

void out(FILE* f, const QString& text) {
    const QByteArray utf8 = (text + '\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), f);
}

int usageError(const QString& why) {
    out(stderr, "jxcdb：" + why);
    std::fputs(kUsage, stderr);
    return 2;
}

struct SampleOptions {
    qint64 products = 200;
    qint64 lines = 5000;
    quint64 seed = 1;
    QDate until;
};

// Reads the options after `sample FILE`; returns an empty text or what is wrong.
QString parseSample(const QStringList& args, SampleOptions& o) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i], value;
        if (const qsizetype eq = name.indexOf('='); name.startsWith("--") && eq > 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return "选项 " + name + " 缺少取值";
        }
        bool ok = false;
        if (name == "--products") {
            o.products = value.toLongLong(&ok);
            ok = ok && o.products >= 0 && o.products <= 10'000'000;
        } else if (name == "--lines") {
            o.lines = value.toLongLong(&ok);
            ok = ok && o.lines >= 0 && o.lines <= 1'000'000'000;
        } else if (name == "--seed") {
            o.seed = value.toULongLong(&ok);
        } else if (name == "--until") {
            o.until = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            ok = o.until.isValid() && o.until >= QDate(2014, 1, 1);
        } else {
            return "未知的选项 " + name;
        }
        if (!ok) return "选项 " + name + " 的取值“" + value + "”无效";
    }
    if (o.lines > 0 && o.products == 0) return QStringLiteral("没有商品就不能有销售明细");
    return {};
}

// A backup runs beside the program, often while it starts: it takes the
// processor and the disk only when nothing else wants them.
void yieldToThePrograms() {
    setpriority(PRIO_PROCESS, 0, 19);
    constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
    syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
}

// Whether `r` holds; says why either way.
int reported(const StoreCheckResult& r) {
    out(r.ok ? stdout : stderr, r.message);
    return r.ok ? 0 : 1;
}

// A connection to `uri`. When the server wants a password that nobody gave
// and the tool runs at a terminal, it asks for it, as psql does; libpq takes
// it from PGPASSWORD, which lives only in this process and only while
// connecting.
std::unique_ptr<pg::Connection> connectTo(const QString& uri) {
    try {
        return std::make_unique<pg::Connection>(uri);
    } catch (const pg::EPasswordNeeded&) {
        std::optional<QByteArray> password = askForPassword("用户 " + pg::loginRole(uri) + " 的密码：");
        if (!password) throw;
        ::setenv("PGPASSWORD", password->constData(), 1);
        forgetPassword(*password);
        struct Forget {
            ~Forget() { ::unsetenv("PGPASSWORD"); }
        } forget;
        return std::make_unique<pg::Connection>(uri);
    }
}

int checkServer(const QString& uri) {
    const auto c = connectTo(uri);
    return reported(pg::checkServerStore(*c));
}

// Makes the store in an empty server database, in one transaction.
int initServer(const QString& uri) {
    const auto c = connectTo(uri);
    pg::Transaction t(*c);
    const bool made = pg::createServerStore(*c);
    t.commit();
    out(stdout, made ? "已在数据库“" + c->shownUri() + "”中创建本程序的表。"
                     : "已在数据库“" + c->shownUri() + "”中加上记录改动的表和触发器，其他数据没有改动。");
    return 0;
}

// The numbers of products and sales lines in `c`'s store.
QString counts(pg::Connection& c) {
    const pg::Result r = c.exec("SELECT (SELECT count(*) FROM jxc), (SELECT count(*) FROM xsmx)");
    return r.text(0, 0) + " 种商品，" + r.text(0, 1) + " 条销售明细";
}

int loadServer(const QString& uri, const QString& file) {
    const auto c = connectTo(uri);
    pg::loadIntoServer(file, *c);
    out(stdout, "已把“" + file + "”的数据载入数据库“" + c->shownUri() + "”：" + counts(*c) + "。");
    return 0;
}

// The sample is made as a file first, then loaded like any shop's books.
int sampleServer(const QString& uri, const SampleOptions& o) {
    const auto c = connectTo(uri);
    QTemporaryDir folder;
    if (!folder.isValid()) throw EInOutError("无法创建临时文件夹：" + folder.errorString());
    const QString file = folder.filePath(QStringLiteral("sample.mdb"));
    writeSampleStore(file, int(o.products), o.lines, o.seed, o.until);
    pg::loadIntoServer(file, *c);
    out(stdout, "已在数据库“" + c->shownUri() + "”中填入示例数据：" + counts(*c) + "。");
    return 0;
}

int run(const QStringList& args) {
    if (args.isEmpty()) return usageError(QStringLiteral("缺少命令"));
    const QString command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QStringList commands = {"init", "sample", "check", "backup", "load", "link"};
    if (!commands.contains(command)) return usageError("未知的命令“" + command + "”");
    if (command == "load" || command == "link") {
        if (args.size() != 3) return usageError(command == "load" ? QStringLiteral("load 需要连接地址和文件名")
                                                                  : QStringLiteral("link 需要文件名和连接地址"));
        const QString uri = command == "load" ? args[1] : args[2];
        const QString file = command == "load" ? args[2] : args[1];
        if (!pg::isServerUri(uri)) return usageError("“" + pg::shownUri(uri) + "”不是以 postgresql:// 开头的连接地址");
        if (command == "load") return loadServer(uri, file);
        writeStoreLink(file, uri);
        out(stdout, "已写入链接文件“" + file + "”，它指向数据库“" + pg::shownUri(uri) + "”。");
        return 0;
    }
    if (args.size() < 2) return usageError("命令 " + command + " 缺少文件名");
    const QString file = args[1];
    const bool server = pg::isServerUri(file);

    if (command == "check") {
        if (args.size() > 2) return usageError(QStringLiteral("check 只接受一个文件名"));
        if (server) return checkServer(file);
        if (const std::optional<QString> uri = readStoreLink(file)) return checkServer(*uri);
        return reported(checkStore(file));
    }
    if (command == "backup") {
        if (args.size() > 2) return usageError(QStringLiteral("backup 只接受一个文件名"));
        if (server) return usageError(QStringLiteral("backup 只用于数据库文件"));
        yieldToThePrograms();
        // A full disk or a size limit is a failure to report, not a reason to die silently.
        std::signal(SIGXFSZ, SIG_IGN);
        const autobackup::Result r = autobackup::backUp(file, QDateTime::currentDateTime());
        out(r.ok ? stdout : stderr, r.ok ? "已备份到“" + r.path + "”。" : "备份失败：" + r.failure);
        return r.ok ? 0 : 1;
    }
    if (command == "init") {
        if (args.size() > 2) return usageError(QStringLiteral("init 只接受一个文件名"));
        if (server) return initServer(file);
        createEmptyStore(file);
        out(stdout, "已创建空的数据库“" + file + "”。");
        return 0;
    }
    SampleOptions o;
    if (const QString why = parseSample(args.mid(2), o); !why.isEmpty()) return usageError(why);
    if (server) return sampleServer(file, o);
    writeSampleStore(file, int(o.products), o.lines, o.seed, o.until);
    out(stdout, "已创建示例数据库“" + file + "”：" + QString::number(o.products) + " 种商品，" +
                    QString::number(o.lines) + " 条销售明细。");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    try {
        return run(args);
    } catch (const EJxcError& e) {
        out(stderr, "jxcdb：" + e.message());
        return 1;
    }
}
