// Backup and restore of the working store as the user meets them, including
// the files a user may wrongly pick and the places a backup cannot go.
#include "tests/ui/DataFixture.h"
#include "tests/ui/FileSizeLimit.h"

#include "db/sqlite/FileCheck.h"
#include "db/pg/StoreLink.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

namespace {

void execOn(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

class Backup : public DataFixture {
protected:
    void SetUp() override {
        JXC_FILE_STORE_ONLY("backing up and restoring the file itself");
        DataFixture::SetUp();
    }
    void backUp(const QString& name) {
        user.saveAnswers.push_back(outFile(name));
        MainForm->N8->trigger();
    }
    void restore(const QString& path) {
        user.openAnswers.push_back(path);
        MainForm->N9->trigger();
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& m : user.messages) out << m.text;
        return out;
    }
};

TEST_F(Backup, TwiceToOneNameOverwritesTheFirstWithoutAsking) {
    backUp("备份");
    EXPECT_EQ(bytes(outFile("备份.bak")), bytes(store->path()));
    store->exec("delete from jxc where 商品编号='P3'");
    backUp("备份");
    EXPECT_EQ(bytes(outFile("备份.bak")), bytes(store->path()));
    EXPECT_EQ(texts(), QStringList({"数据备份成功！", "数据备份成功！"}));
    EXPECT_EQ(user.messages[1].caption, "提示");
    EXPECT_EQ(user.messages[1].icon, platform::Icon::None);
    EXPECT_EQ(user.messages[1].owner, MainForm);
    EXPECT_EQ(entries(out.path()), QStringList({"备份.bak"}));
}

// The connections open data.mdb in the current directory; the program
// folder holds none, so a copy of the program folder's file fails.
TEST_F(Backup, CopiesTheStoreOfTheCurrentDirectoryNotTheProgramFolders) {
    ASSERT_NE(QFileInfo(platform::programFolder()).canonicalFilePath(), QFileInfo(store->folder()).canonicalFilePath());
    backUp("x.bak");
    EXPECT_EQ(texts(), QStringList({"数据备份成功！"}));
    EXPECT_EQ(bytes(outFile("x.bak.bak")), bytes(store->path()));
    EXPECT_TRUE(checkStore(outFile("x.bak.bak")).ok);
}

TEST_F(Backup, ACancelledDialogOrAnEmptyNameDoesNothing) {
    const QByteArray before = bytes(store->path());
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(QString())}) {
        user.saveAnswers.push_back(answer);
        MainForm->N8->trigger();
        user.openAnswers.push_back(answer);
        MainForm->N9->trigger();
    }
    EXPECT_EQ(user.saveStarts.size(), 2u);
    EXPECT_EQ(user.openStarts.size(), 2u);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(user.programEnds, 0);
    EXPECT_EQ(bytes(store->path()), before);
    EXPECT_TRUE(MainForm->ADOConnection1.Connected());
    EXPECT_TRUE(entries(out.path()).isEmpty());
}

// The windows hold the replaced books until the program starts again: it
// says so and does.
TEST_F(Backup, ABackupRestoredBringsTheStoreBackKeepsTheReplacedOneAndStartsTheProgramAgain) {
    backUp("备份");
    EXPECT_EQ(QFile::permissions(outFile("备份.bak")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // A copy carried in from elsewhere may be readable by anybody; the books never are.
    ASSERT_TRUE(QFile::setPermissions(outFile("备份.bak"),
                                      QFile::permissions(outFile("备份.bak")) | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray saved = bytes(outFile("备份.bak"));
    store->exec("delete from jxc");
    const QByteArray replaced = bytes(store->path());
    ASSERT_NE(saved, replaced);

    restore(outFile("备份.bak"));
    EXPECT_EQ(texts(), QStringList({"数据备份成功！", "数据恢复成功！\n程序将重新启动，打开恢复后的账本。"}));
    EXPECT_EQ(user.messages[1].owner, MainForm);
    EXPECT_EQ(user.messages[1].caption, "提示");
    EXPECT_EQ(user.programRestarts, 1);
    EXPECT_EQ(user.programEnds, 0);
    EXPECT_FALSE(MainForm->ADOConnection1.Connected());
    EXPECT_EQ(bytes(store->path()), saved);
    EXPECT_EQ(QFile::permissions(store->path()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(store->scalar("select count(*) from jxc"), "3");

    // The replaced store stays beside it under a dated name; nothing else is left.
    const QStringList beside =
        entries(store->folder()).filter(QRegularExpression("^data\\.mdb\\.\\d{8}-\\d{6}\\.bak$"));
    ASSERT_EQ(beside.size(), 1);
    EXPECT_EQ(bytes(store->folder() + "/" + beside[0]), replaced);
    EXPECT_EQ(entries(store->folder()), QStringList({"data.mdb", beside[0]}));
}

TEST_F(Backup, ChoosingTheStoreItselfInRestoreKeepsItWhole) {
    const QByteArray before = bytes(store->path());
    restore(store->path());
    EXPECT_EQ(texts(), QStringList({"数据恢复成功！\n程序将重新启动，打开恢复后的账本。"}));
    EXPECT_EQ(bytes(store->path()), before);
    EXPECT_TRUE(checkStore(store->path()).ok);
    EXPECT_EQ(entries(store->folder()).size(), 2);  // data.mdb and the kept copy
    EXPECT_EQ(user.programRestarts, 1);
}

TEST_F(Backup, ARestoreWhoseCopyFailsLeavesTheStoreInPlace) {
    backUp("备份");
    store->exec("delete from jxc where 商品编号='P3'");
    const QByteArray before = bytes(store->path());
    const QStringList files = entries(store->folder());
    ASSERT_GT(bytes(outFile("备份.bak")).size(), 4096);
    {
        FileSizeLimit full(4096);
        restore(outFile("备份.bak"));
    }
    ASSERT_EQ(texts().size(), 2);
    const QStringList lines = texts()[1].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << texts()[1].toStdString();
    EXPECT_EQ(lines[0], "数据恢复失败，请重试！");
    EXPECT_TRUE(lines[1].contains(store->path())) << lines[1].toStdString();
    EXPECT_EQ(user.programEnds, 0);
    EXPECT_EQ(user.programRestarts, 0);
    EXPECT_EQ(bytes(store->path()), before);
    EXPECT_EQ(entries(store->folder()), files);
}

// Copying books of a size takes a while: the copy shows its progress, and
// 取消 stops it with nothing written, whichever way the copy goes.
TEST_F(Backup, ACancelledCopyWritesNothingAndChangesNothing) {
    // Some 9 MB of books: more than one step of the copy.
    store->exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 9000) "
        "insert into jxc (商品编号, 备注) select 'B' || i, hex(randomblob(500)) from n");
    backUp("整份");
    ASSERT_EQ(texts().back(), "数据备份成功！");
    const QByteArray before = bytes(store->path());
    const QStringList files = entries(store->folder());
    const QStringList outFiles = entries(out.path());

    user.cancelAt = 0.0;
    backUp("取消的");
    EXPECT_EQ(texts().back(), "已取消备份，没有写入文件！");
    EXPECT_EQ(entries(out.path()), outFiles);

    ASSERT_FALSE(user.progressSteps.empty());
    EXPECT_EQ(user.progressSteps.front().first, "正在备份数据…");

    // 取消 while the chosen file is checked, and while it replaces the books.
    for (const QString stage : {QStringLiteral("正在检查备份文件…"), QStringLiteral("正在恢复数据…")}) {
        user.progressSteps.clear();
        user.cancelAt.reset();
        user.onProgress = [&](double) {
            if (user.progressSteps.back().first == stage) user.cancelAt = 0.0;
        };
        restore(outFile("整份.bak"));
        user.onProgress = nullptr;
        user.cancelAt.reset();
        EXPECT_EQ(texts().back(), "已取消恢复，账本没有改动！") << stage.toStdString();
        EXPECT_EQ(user.programRestarts, 0);
        EXPECT_EQ(bytes(store->path()), before);
        EXPECT_EQ(entries(store->folder()), files);
        ASSERT_FALSE(user.progressSteps.empty());
        EXPECT_EQ(user.progressSteps.back().first, stage);
    }
    // The program goes on with its books.
    MainForm->Button2->click();
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 9003);
}

// Books on a server that cannot be reached: trying again at once would not
// help, so the failure says why.
TEST_F(Backup, OfBooksOnAServerThatCannotBeReachedSaysWhyOnASecondLine) {
    QTemporaryDir noServer;
    ASSERT_TRUE(QFile::remove(store->path()));
    writeStoreLink(store->path(), "postgresql://clerk@/books?host=" + noServer.path());
    backUp("备份");
    ASSERT_EQ(texts().size(), 1);
    const QStringList lines = texts()[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << texts()[0].toStdString();
    EXPECT_EQ(lines[0], "数据备份失败，请重试！");
    EXPECT_TRUE(lines[1].startsWith("无法连接数据库“postgresql://clerk@/books?host=" + noServer.path() + "”："))
        << lines[1].toStdString();
    EXPECT_TRUE(entries(out.path()).isEmpty());
}

// Files that are no store of this program: restore refuses them and
// nothing changes, the open connection included.
struct NotAStoreCase {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* why;  // what the second line of the refusal says
};

class RestoreRefuses : public Backup, public ::testing::WithParamInterface<NotAStoreCase> {};

TEST_P(RestoreRefuses, AFileThatIsNoStoreOfThisProgram) {
    const QString chosen = outFile("chosen.bak");
    GetParam().make(chosen);
    const QByteArray before = bytes(store->path());
    const QStringList files = entries(store->folder());
    restore(chosen);
    ASSERT_EQ(texts().size(), 1);
    // Trying again cannot help, so the refusal says why on a second line.
    const QStringList lines = texts()[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << texts()[0].toStdString();
    EXPECT_EQ(lines[0], "数据恢复失败，请重试！");
    EXPECT_TRUE(lines[1].contains(chosen)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(GetParam().why))) << lines[1].toStdString();
    EXPECT_EQ(user.messages[0].caption, "提示");
    EXPECT_EQ(user.programEnds, 0);
    EXPECT_EQ(user.programRestarts, 0);
    EXPECT_EQ(bytes(store->path()), before);
    EXPECT_EQ(entries(store->folder()), files);
    EXPECT_TRUE(MainForm->ADOConnection1.Connected());
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, RestoreRefuses,
    ::testing::Values(
        NotAStoreCase{"TextFile", [](const QString& p) { write(p, "商品编号,商品名称\n001,矿泉水\n"); },
                      "不是本程序的数据库：它不是数据库文件"},
        NotAStoreCase{"EmptyFile", [](const QString& p) { write(p, ""); }, "不是本程序的数据库：文件是空的"},
        NotAStoreCase{"Folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
                      "不是本程序的数据库：它不是一个文件"},
        NotAStoreCase{"MissingFile", [](const QString&) {}, "找不到数据库文件"},
        NotAStoreCase{"StoreMissingATable",
                      [](const QString& p) {
                          TestStore::createAt(p);
                          execOn(p, "drop table xsmx");
                      },
                      "缺少表 xsmx"},
        NotAStoreCase{"StoreMissingAColumn",
                      [](const QString& p) {
                          TestStore::createAt(p);
                          execOn(p, "alter table jxc drop column 备注");
                      },
                      "表 jxc 缺少列“备注”"},
        NotAStoreCase{"StoreOfAnotherProgram",
                      [](const QString& p) {
                          TestStore::createAt(p);
                          execOn(p, "pragma application_id=1");
                      },
                      "这是另一个程序的数据库文件，不是本程序的账本（应用标识为 0x1，"},
        NotAStoreCase{"SqliteFileOfAnotherProgram", [](const QString& p) { execOn(p, "create table t (a)"); },
                      "：这是另一个程序的数据库文件，不是本程序的账本"},
        NotAStoreCase{"TruncatedStore",
                      [](const QString& p) {
                          TestStore::createAt(p);
                          QFile f(p);
                          ASSERT_GT(f.size(), 4096);
                          ASSERT_TRUE(f.resize(4096));
                      },
                      "无法使用：文件不完整或已损坏（SQLite："},
        NotAStoreCase{"DamagedStore",
                      [](const QString& p) {
                          TestStore::createAt(p);
                          QByteArray contents = bytes(p);
                          ASSERT_GT(contents.size(), 4096);
                          for (qsizetype i = 4096; i < contents.size(); ++i) contents[i] = char(0xA5);
                          write(p, contents);
                      },
                      "已损坏"}),
    [](const auto& info) { return std::string(info.param.name); });

// data.mdb may be a link to the books kept on another disk. Both commands
// act on the file it points to, and the link stays a link.
class LinkedStore : public Backup {
protected:
    void fillStore() override {
        Backup::fillStore();
        real = books.filePath("账本.mdb");
        ASSERT_TRUE(QFile::rename(store->path(), real));
        ASSERT_TRUE(QFile::link(real, store->path()));
    }
    QTemporaryDir books;
    QString real;
};

TEST_F(LinkedStore, BackupCopiesAndRestoreReplacesTheFileTheLinkPointsTo) {
    backUp("备份");
    EXPECT_EQ(bytes(outFile("备份.bak")), bytes(real));
    EXPECT_TRUE(checkStore(outFile("备份.bak")).ok);
    store->exec("delete from jxc");
    const QByteArray replaced = bytes(real);

    restore(outFile("备份.bak"));
    EXPECT_EQ(texts(), QStringList({"数据备份成功！", "数据恢复成功！\n程序将重新启动，打开恢复后的账本。"}));
    EXPECT_EQ(QFileInfo(store->path()).symLinkTarget(), real) << "the link must stay a link";
    EXPECT_EQ(bytes(real), bytes(outFile("备份.bak")));
    EXPECT_EQ(store->scalar("select count(*) from jxc"), "3");
    EXPECT_EQ(entries(store->folder()), QStringList({"data.mdb"}));

    // The replaced books are kept beside the real file, as a file of their own.
    const QStringList kept = entries(books.path()).filter(QRegularExpression("\\.\\d{8}-\\d{6}\\.bak$"));
    ASSERT_EQ(kept.size(), 1) << entries(books.path()).join(' ').toStdString();
    const QFileInfo keptInfo(books.filePath(kept[0]));
    EXPECT_FALSE(keptInfo.isSymLink());
    EXPECT_EQ(bytes(keptInfo.filePath()), replaced);
}

// Places a backup cannot go: the failure message with the reason on its
// second line, no file under the chosen name nor a temporary one, the store
// unchanged.
struct BadTargetCase {
    const char* name;
    const char* chosen;
    rlim_t sizeLimit;  // 0: none
    const char* why;
};

class BackupFails : public Backup, public ::testing::WithParamInterface<BadTargetCase> {};

TEST_P(BackupFails, SaysSoAndLeavesNoFile) {
    const BadTargetCase c = GetParam();
    write(outFile("plain.txt"), "not a folder");
    const QStringList before = entries(out.path());
    const QByteArray storeBefore = bytes(store->path());
    {
        std::optional<FileSizeLimit> full;
        if (c.sizeLimit) full.emplace(c.sizeLimit);
        backUp(QString::fromUtf8(c.chosen));
    }
    ASSERT_EQ(texts().size(), 1);
    const QStringList lines = texts()[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << texts()[0].toStdString();
    EXPECT_EQ(lines[0], "数据备份失败，请重试！");
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.why))) << lines[1].toStdString();
    EXPECT_EQ(entries(out.path()), before);
    EXPECT_EQ(bytes(store->path()), storeBefore);
}

INSTANTIATE_TEST_SUITE_P(BadPlaces, BackupFails,
                         ::testing::Values(BadTargetCase{"FolderThatDoesNotExist", "missing/备份", 0, "文件夹不存在"},
                                           BadTargetCase{"FolderThatIsAFile", "plain.txt/备份", 0, "文件夹不存在"},
                                           BadTargetCase{"FullDisk", "备份", 4096, "磁盘空间不足"},
                                           BadTargetCase{"DiskFullToTheLastByte", "备份", 1, "磁盘空间不足"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
