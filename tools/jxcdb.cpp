// jxcdb: makes and checks store files and server stores, and links to them.
#include "core/Errors.h"
#include "db/stores/AutoBackup.h"
#include "db/stores/StoreTool.h"
#include "tools/ImportCommand.h"
#include "tools/PasswordPrompt.h"
#include "tools/TerminalProgress.h"
#include "tools/sample/SampleData.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Printed to standard output for help, and to standard error after each usage error; the checks in
// run enforce the argument shapes it describes.
const char kUsage[] =
    "用法：\n"
    "  jxcdb init FILE|URI\n"
    "      创建一个空的数据库文件（只有一行库存报警数）；或在服务器上一个空的数据库里\n"
    "      创建本程序的表、函数和一行库存报警数。\n"
    "  jxcdb sample FILE|URI [--products N] [--lines M] [--seed S] [--until YYYY-MM-DD]\n"
    "      创建数据库文件（或填满服务器上一个空的数据库）并填入示例数据：N 种商品（默认 200），\n"
    "      M 条销售明细（默认 5000），随机种子 S（默认 1）；销售日期在 --until（默认今天）之前的\n"
    "      两年内，进货日期从那之前一年起，都不早于 2014-01-01。\n"
    "  jxcdb check FILE|URI [--repair]\n"
    "      检查 FILE 或服务器上的数据库是否是本程序的数据库；FILE 是链接文件时，\n"
    "      检查它指向的服务器数据库。数据库文件还要核对它为销售明细记下的行数与合计\n"
    "      （窗口底部的合计）是否等于各行之和；加 --repair 时，不符就按各行重新计算。\n"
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
    "  jxcdb import FILE|URI SHEET [--skip-bad]\n"
    "      把表格文件 SHEET（.xlsx 工作簿的第一个工作表，或 UTF-8、GB18030 的 .csv）里的商品\n"
    "      在一个事务里导入数据库，如同逐个“新增商品”：第一行是列名（商品编号、商品名称、\n"
    "      商品规格、商品型号、单位、进货日期、进货单价、进货数量、供货厂商、供货电话、备注，\n"
    "      次序不限，其他列不用）；进货金额 = 进货单价 × 进货数量，库存等于进货，没有销售。\n"
    "      有不能导入的行时列出它们（第 N 行和原因），什么也不写入；加 --skip-bad 只导入其余的行。\n"
    "  jxcdb --help\n"
    "      显示本说明。\n"
    "URI 是以 postgresql:// 或 postgres:// 开头的 PostgreSQL 连接地址，\n"
    "如 postgresql://用户@主机:5432/数据库；除 load 和 link 外，也可以是 libpq 的 key=value 设置\n"
    "（如 \"host=主机 dbname=数据库\"，没有这个名字的文件时）。\n"
    "服务器要求密码而 ~/.pgpass 和 PGPASSWORD 都没有提供时，\n"
    "在终端里运行的 jxcdb 会询问密码（输入时不显示）。\n"
    "init、sample 和 link 不会覆盖已有的文件；init、sample 和 load 只用服务器上空的数据库（init 也给较早版本建立的数据库加上记录改动的表）。\n"
    "退出码：0 成功，1 失败，2 用法错误。\n";

// The arguments the tool was given: a password in any of them is never
// printed back, whatever message quotes it.
QStringList& givenArguments() {
    // Filled by main before run, so every message written through out can have the given
    // arguments' passwords taken out.
    static QStringList args;
    return args;
}

void out(FILE* f, const QString& text) {
    // Passwords found among the given arguments are removed before the newline is added, and the
    // UTF-8 bytes go out unconverted through fwrite.
    const QByteArray utf8 = (stores::withoutPasswords(text, givenArguments()) + '\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), f);
}

// Exit code 2 marks a usage error, apart from 1 for a command that failed.
int usageError(const QString& why) {
    out(stderr, "jxcdb：" + why);
    std::fputs(kUsage, stderr);
    return 2;
}

// Defaults as the usage text gives them; an invalid (default-constructed) `until` is turned into
// today by SampleBooks.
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
        // Takes either form: "--seed=7" splits into name "--seed" and value "7", while "--seed 7"
        // consumes the following argument as the value. A last argument with no '=' has no value
        // and is refused.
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
            // The bounds keep the counts within what SampleBooks takes; the product count is later
            // cast to int.
            ok = ok && o.products >= 0 && o.products <= 10'000'000;
        } else if (name == "--lines") {
            o.lines = value.toLongLong(&ok);
            ok = ok && o.lines >= 0 && o.lines <= 1'000'000'000;
        } else if (name == "--seed") {
            o.seed = value.toULongLong(&ok);
        } else if (name == "--until") {
            o.until = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            // The text must match yyyy-MM-dd exactly, and a date before the earliest one the
            // sample books allow is refused here rather than thrown later.
            ok = o.until.isValid() && o.until >= QDate(2014, 1, 1);
        } else {
            return "未知的选项 " + name;
        }
        if (!ok) return "选项 " + name + " 的取值“" + value + "”无效";
    }
    // Checked after every option is read, so the order of --products and --lines does not matter.
    if (o.lines > 0 && o.products == 0) return QStringLiteral("没有商品就不能有销售明细");
    return {};
}

// A backup runs beside the program, often while it starts: it takes the
// processor and the disk only when nothing else wants them.
void yieldToThePrograms() {
    // Niceness 19, the lowest CPU priority, for the calling process (who 0).
    setpriority(PRIO_PROCESS, 0, 19);
    constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
    // Raw syscall: the I/O class goes into the bits above kClassShift, and 0 again names the
    // calling process. The return value is ignored, so the backup still runs if the call is
    // refused.
    syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
}

// Whether `r` holds; says why either way.
int reported(const StoreCheckResult& r) {
    // Success goes to standard output and failure to standard error, matching the exit code
    // returned.
    out(r.ok ? stdout : stderr, r.message);
    return r.ok ? 0 : 1;
}

int run(const QStringList& args) {
    // Dispatch order: first help, then unknown commands, then the commands with their own argument
    // shapes, and last those taking FILE first.
    if (args.isEmpty()) return usageError(QStringLiteral("缺少命令"));
    const QString command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QStringList commands = {"init", "sample", "check", "backup", "load", "link", "import"};
    if (!commands.contains(command)) return usageError("未知的命令“" + command + "”");
    // Both take exactly two operands, but in opposite order (load URI FILE, link FILE URI); the
    // next two lines pick each operand by command.
    if (command == "load" || command == "link") {
        if (args.size() != 3)
            return usageError(command == "load" ? QStringLiteral("load 需要连接地址和文件名")
                                                : QStringLiteral("link 需要文件名和连接地址"));
        const QString uri = command == "load" ? args[1] : args[2];
        const QString file = command == "load" ? args[2] : args[1];
        // The connection text is checked before any file is read or server reached, and a bad one
        // is a usage error (2), not a failure (1).
        if (const QString why = stores::connectionTextFault(uri); !why.isEmpty()) return usageError(why);
        TerminalProgress progress(stderr);
        const QString said =
            command == "load"
                ? stores::load(uri, file, [&](double done) { progress.show(QStringLiteral("载入"), done); })
                : stores::link(file, uri);
        // Clears the progress line before the result is printed, so the message does not land
        // after the percentage. If load throws, this is skipped and the destructor clears the line
        // during unwinding.
        progress.done();
        out(stdout, said);
        return 0;
    }
    if (command == "import") {
        QStringList rest = args.mid(1);
        // removeAll lets the flag stand anywhere and any number of times; exactly two operands
        // must remain.
        const bool skipBad = rest.removeAll(QStringLiteral("--skip-bad")) > 0;
        for (const QString& a : rest)
            if (a.startsWith("--")) return usageError("未知的选项 " + a);
        if (rest.size() != 2) return usageError(QStringLiteral("import 需要数据库和表格文件的文件名"));
        return importProducts(rest[0], rest[1], skipBad, stdout, stderr);
    }
    if (command == "check") {
        QStringList rest = args.mid(1);
        // As for import, --repair may stand anywhere, and exactly one operand must remain.
        const bool repair = rest.removeAll(QStringLiteral("--repair")) > 0;
        for (const QString& a : rest)
            if (a.startsWith("--")) return usageError("未知的选项 " + a);
        if (rest.isEmpty()) return usageError("命令 " + command + " 缺少文件名");
        if (rest.size() > 1) return usageError(QStringLiteral("check 只接受一个文件名"));
        return reported(stores::check(rest[0], repair));
    }
    // Only init, backup and sample reach here, and each takes FILE as its first operand.
    if (args.size() < 2) return usageError("命令 " + command + " 缺少文件名");
    const QString file = args[1];

    if (command == "backup") {
        if (args.size() > 2) return usageError(QStringLiteral("backup 只接受一个文件名"));
        // Checked before the priority is lowered, so a bad file is refused at once.
        if (const QString why = stores::backupFault(file); !why.isEmpty()) return usageError(why);
        yieldToThePrograms();
        // A full disk or a size limit is a failure to report, not a reason to die silently.
        std::signal(SIGXFSZ, SIG_IGN);
        TerminalProgress progress(stderr);
        const autobackup::Result r = autobackup::backUp(
            file, QDateTime::currentDateTime(), [&](double done) { progress.show(QStringLiteral("备份"), done); });
        progress.done();
        out(r.ok ? stdout : stderr, r.ok ? "已备份到“" + r.path + "”。" : "备份失败：" + r.failure);
        return r.ok ? 0 : 1;
    }
    if (command == "init") {
        if (args.size() > 2) return usageError(QStringLiteral("init 只接受一个文件名"));
        out(stdout, stores::create(file));
        return 0;
    }
    // Only sample is left here, since run has dealt with every other listed command.
    SampleOptions o;
    if (const QString why = parseSample(args.mid(2), o); !why.isEmpty()) return usageError(why);
    // The cast to int cannot overflow, because parseSample caps products at ten million.
    SampleBooks books(int(o.products), o.lines, o.seed, o.until);
    TerminalProgress progress(stderr);
    const QString said = stores::createSample(file, books, o.products, o.lines,
                                              [&](double done) { progress.show(QStringLiteral("写入"), done); });
    progress.done();
    out(stdout, said);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    // Arguments are decoded from the locale's encoding and stored before anything is printed, so
    // even early usage errors hide passwords.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    givenArguments() = args;
    // libpq's own words (a connection cut, a refused login) in the user's
    // language, as the program shows them; numbers stay as C writes them.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    // A server that wants a password nobody gave asks at the terminal, as psql does.
    stores::setPasswordPrompt(askForPassword);
    // Only EJxcError becomes exit code 1 with its message; other exceptions are not caught here.
    try {
        return run(args);
    } catch (const EJxcError& e) {
        out(stderr, "jxcdb：" + e.message());
        return 1;
    }
}
