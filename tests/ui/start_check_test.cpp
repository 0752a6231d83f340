// A data.mdb that is not this program's books (another program's database, a
// file cut off, a link file it cannot read) is told once at start, with how
// to put the books back from a backup; no window opens it, nothing is
// written, and no empty main window makes the books look lost.
#include "tests/ui/DataFixture.h"

#include "app/Startup.h"
#include "db/stores/AutoBackup.h"
#include "db/sqlite/StoreFile.h"

#include <QFileInfo>

namespace {

std::string s(const QString& t) { return t.toStdString(); }

void execOn(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

struct WrongBooks {
    const char* name;
    std::function<void(const QString& dataMdb)> make;
    const char* says;
    bool withBackup;     // an automatic backup lies in backups/
    const char* advice;  // in the second line
};

// What the second line tells, with and without an automatic backup.
const char* kFromTheBackup = "本程序没有打开它，也没有改动它。要用自动备份恢复账本：请关闭这个提示，在数据文件夹“";
const char* kNewestBackup =
    "再把 backups 文件夹里最新的备份“data-20261211-080000.mdb”复制到数据文件夹，改名为 data.mdb，"
    "然后重新启动本程序。";
const char* kNoBackup =
    "本程序没有打开它，也没有改动它。数据文件夹的 backups 文件夹里没有自动备份。"
    "如果有用“数据备份”做的备份文件（.bak）";
void PrintTo(const WrongBooks& c, std::ostream* os) { *os << c.name; }

class StartOnWrongBooks : public DataFixture, public ::testing::WithParamInterface<WrongBooks> {
protected:
    void fillStore() override {
        DataFixture::fillStore();
        if (GetParam().withBackup) {
            backup = QDir(autobackup::folderFor(store->path())).filePath("data-20261211-080000.mdb");
            ASSERT_TRUE(QDir().mkpath(autobackup::folderFor(store->path())));
            ASSERT_TRUE(QFile::copy(store->path(), backup));
        }
        ASSERT_TRUE(QFile::remove(store->path()));
        GetParam().make(store->path());
        before = bytes(store->path());
    }
    QString backup;
    QByteArray before;
};

TEST_P(StartOnWrongBooks, IsToldOnceWithHowToRestoreAndNoWindowOpens) {
    ASSERT_EQ(user.messages.size(), 1u);
    const platform::MessageRecord& box = user.messages[0];
    EXPECT_EQ(box.caption, "提示");
    const QStringList lines = box.text.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << s(box.text);
    EXPECT_TRUE(lines[0].contains(store->path())) << s(box.text);
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(GetParam().says))) << s(box.text);
    const QString advice = QString::fromUtf8(GetParam().advice)
                               .replace("%1", QString::fromUtf8(kFromTheBackup))
                               .replace("%2", QString::fromUtf8(kNewestBackup))
                               .replace("%3", QString::fromUtf8(kNoBackup));
    for (const QString& part : advice.split(u'|'))
        EXPECT_TRUE(lines[1].contains(part)) << s(part) << " in " << s(box.text);
    EXPECT_EQ(MainForm, nullptr) << "no window, no empty grid";
    EXPECT_EQ(bytes(store->path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartOnWrongBooks,
    ::testing::Values(
        WrongBooks{"AnotherProgramsDatabase", [](const QString& p) { execOn(p, "create table customers (name text)"); },
                   "：这是另一个程序的数据库文件，不是本程序的账本（应用标识为 0x0，", true, "%1|%2"},
        WrongBooks{"AnotherProgramsDatabaseNoBackups", [](const QString& p) { execOn(p, "create table t (a)"); },
                   "这是另一个程序的数据库文件，不是本程序的账本", false, "%3"},
        WrongBooks{"BooksWithoutTheirProductTable",
                   [](const QString& p) {
                       createEmptyStore(p);
                       execOn(p, "drop table jxc");
                   },
                   "不是本程序的数据库：缺少表 jxc", true, "%1|%2"},
        WrongBooks{"CutOffHalfWay",
                   [](const QString& p) {
                       createEmptyStore(p);
                       QFile f(p);
                       ASSERT_TRUE(f.resize(4096));
                   },
                   "无法使用：文件不完整或已损坏（SQLite：", true, "%1|%2"},
        WrongBooks{"NotADatabase",
                   [](const QString& p) { write(p, "商品编号,商品名称\nP0001,螺丝\n" + QByteArray(4096, ' ')); },
                   "不是本程序的数据库：它不是数据库文件", false, "%3"},
        WrongBooks{
            "ALinkFileOfTheWrongForm", [](const QString& p) { write(p, "JXC-SERVER\n"); }, "格式不对，缺少第二行",
            false,
            "本程序没有打开它。请关闭本程序，改正链接文件，或把它移走后用“jxcdb link data.mdb 连接地址”重新写它。"},
        // Each window would fail on it again, then an empty main window.
        WrongBooks{
            "AServerThatCannotBeReached",
            [](const QString& p) { write(p, "JXC-SERVER\npostgresql:///books?host=/nonexistent-folder&port=1\n"); },
            "无法连接数据库“postgresql:///books?host=/nonexistent-folder&port=1”", false,
            "本程序没有打开它。请检查网络、服务器和链接文件，然后重新启动本程序。"}),
    [](const auto& info) { return std::string(info.param.name); });

// A till whose role may only read the tables: one box at start naming what
// it lacks and the GRANT that gives it, not a refusal from every window.
class StartWithoutRights : public DataFixture {
protected:
    void fillStore() override {
        DataFixture::fillStore();
        if (!testserver::active()) return;
        testserver::run(QStringLiteral("postgres"), "CREATE ROLE " + role + " LOGIN");
        testserver::run(store->database(), "GRANT SELECT ON jxc, xsmx, kcbj, xp, xpmx TO " + role);
        QFile link(store->path());
        ASSERT_TRUE(link.open(QIODevice::WriteOnly | QIODevice::Truncate));
        link.write("JXC-SERVER\npostgresql://" + role.toUtf8() + "@/" + store->database().toUtf8() + "\n");
    }
    void TearDown() override {
        DataFixture::TearDown();
        if (testserver::active()) testserver::run(QStringLiteral("postgres"), "DROP ROLE IF EXISTS " + role);
    }
    const QString role = "jxc_reader_" + QString::number(QCoreApplication::applicationPid());
};

TEST_F(StartWithoutRights, IsToldOnceWithTheGrantAndNoWindowOpens) {
    if (!testserver::active()) GTEST_SKIP() << "rights are the server's";
    ASSERT_EQ(user.messages.size(), 1u);
    const QString text = user.messages[0].text;
    EXPECT_TRUE(text.startsWith("链接文件“" + store->path() + "”所指的账本：数据库服务器没有给用户 " + role +
                                " 本程序需要的权限：表 jxc 缺少 INSERT、UPDATE、DELETE 权限；"))
        << s(text);
    EXPECT_TRUE(text.contains("GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj, xp, xpmx TO " + role))
        << s(text);
    EXPECT_FALSE(text.contains("修改没有保存")) << s(text);
    EXPECT_TRUE(text.endsWith("本程序没有打开它，也没有改动它。授予权限后请重新启动本程序。")) << s(text);
    EXPECT_EQ(MainForm, nullptr) << "no window, no empty grid";
}

// Started by its launcher to tell why it could not start: one box, then the end.
TEST(TellAndEnd, ShowsTheMessageAndEndsOrLeavesTheRunAlone) {
    platform::ScriptedInteraction user;
    const platform::ScopedInteraction scope(user);
    EXPECT_EQ(TellAndEnd({"Project1"}), std::nullopt);
    EXPECT_EQ(TellAndEnd({"Project1", "--message"}), std::nullopt);
    EXPECT_EQ(TellAndEnd({"Project1", "-platform", "offscreen"}), std::nullopt);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(TellAndEnd({"Project1", "--message", "无法创建数据文件夹“/media/盘/账本”。"}), std::optional<int>(1));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "无法创建数据文件夹“/media/盘/账本”。");
    EXPECT_EQ(user.messages[0].caption, "提示");
}

}  // namespace
