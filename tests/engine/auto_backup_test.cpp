// Automatic backups: consistent, checked copies beside the store, the newest
// thirty kept, and a failure that leaves the store alone and says why.
#include "tests/engine/TestServer.h"
#include "db/stores/AutoBackup.h"
#include "db/sqlite/FileCheck.h"
#include "tests/engine/TestStore.h"
#include "tests/ui/FileSizeLimit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

// SHA-256 of the file's bytes; a file that cannot be opened gives an empty digest.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A fixed clock the backup names derive from: 2026-12-12 09:30:15 gives data-20261212-093015.mdb.
const QDateTime kNow(QDate(2026, 12, 12), QTime(9, 30, 15));

class AutoBackup : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips before the insert, since on the server run data.mdb is only a link.
        JXC_FILE_STORE_ONLY("the automatic backup of the file");
        // A row with a known name lets a test read it back from a copy.
        store.exec("insert into jxc (商品编号, 商品名称, 库存数量) values ('P1', '矿泉水', 5)");
    }
    QString backups() const { return autobackup::folderFor(store.path()); }
    QStringList names() const {
        // Hidden files are included so .lock shows, and sorting by name lets whole lists be
        // compared.
        return QDir(backups()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A backup of the store as it is now, under the name it would have at `when`.
    void plant(const QDateTime& when) {
        ASSERT_TRUE(QDir().mkpath(backups()));
        // Copying the live file makes each planted backup a real store holding the inserted row.
        ASSERT_TRUE(QFile::copy(store.path(), QDir(backups()).filePath(autobackup::backupName(when))));
    }

    TestStore store;
};

TEST_F(AutoBackup, WritesACheckedCopyNamedByTheTimeAndLeavesTheStoreAlone) {
    const QByteArray before = digest(store.path());
    const autobackup::Result r = autobackup::backUp(store.path(), kNow);
    ASSERT_TRUE(r.ok) << r.failure.toStdString();
    EXPECT_EQ(r.path, QDir(backups()).filePath("data-20261212-093015.mdb"));
    EXPECT_TRUE(checkStore(r.path).ok) << checkStore(r.path).message.toStdString();
    EXPECT_EQ(digest(store.path()), before);
    // The .lock file stays in the backups folder beside the copy.
    EXPECT_EQ(names(), QStringList({".lock", "data-20261212-093015.mdb"})) << "no temporary file may stay";

    // The copy holds the books as they were.
    sqlite3* db = nullptr;
    // Opened read-only so reading the copy cannot change it.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(r.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select 商品名称 from jxc where 商品编号='P1'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "矿泉水");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(AutoBackup, TwoInOneSecondBothStayInOrder) {
    ASSERT_TRUE(autobackup::backUp(store.path(), kNow).ok);
    const autobackup::Result second = autobackup::backUp(store.path(), kNow);
    ASSERT_TRUE(second.ok);
    // A second backup in the same second gets a -2 suffix instead of overwriting the first.
    EXPECT_EQ(QFileInfo(second.path).fileName(), "data-20261212-093015-2.mdb");
    // A plain name sort would put the -2 copy first, since '-' sorts before '.'; backupsIn lists
    // them in the order they were made.
    EXPECT_EQ(autobackup::backupsIn(backups()),
              QStringList({"data-20261212-093015.mdb", "data-20261212-093015-2.mdb"}));
    EXPECT_EQ(autobackup::newestBackup(store.path()), kNow);
}

TEST_F(AutoBackup, KeepsTheThirtyNewestAndNothingElseIsTouched) {
    // Thirty-four planted days, from -40 to -7, plus the new backup make 35; keeping thirty drops
    // the five oldest, so the first kept is the one from day -35.
    for (int i = 0; i < 34; ++i) plant(kNow.addDays(-40 + i));
    // A name outside the backup pattern, which pruning must leave alone.
    ASSERT_TRUE(QFile::copy(store.path(), QDir(backups()).filePath("我的备份.mdb")));
    ASSERT_TRUE(autobackup::backUp(store.path(), kNow).ok);

    const QStringList kept = autobackup::backupsIn(backups());
    ASSERT_EQ(kept.size(), autobackup::kKept);
    EXPECT_EQ(kept.first(), autobackup::backupName(kNow.addDays(-40 + 5)));
    EXPECT_EQ(kept.last(), "data-20261212-093015.mdb");
    EXPECT_TRUE(names().contains("我的备份.mdb")) << "a file of the user's own is never pruned";
}

TEST_F(AutoBackup, LeftoversOfAKilledJobAreRemoved) {
    ASSERT_TRUE(QDir().mkpath(backups()));
    // Names shaped like an interrupted job's temporary copy and its journal.
    for (const char* name : {"data-20261201-000000.mdb.AbCdEf.tmp", "data-20261201-000000.mdb.AbCdEf.tmp-journal"}) {
        QFile f(QDir(backups()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a copy");
    }
    ASSERT_TRUE(autobackup::backUp(store.path(), kNow).ok);
    EXPECT_EQ(names(), QStringList({".lock", "data-20261212-093015.mdb"}));
}

TEST_F(AutoBackup, DueAtStartWhenTheNewestIsMoreThanADayOld) {
    EXPECT_TRUE(autobackup::dueAtStart(store.path(), kNow)) << "no backup at all";
    // The newest backup is 60 seconds short of the due interval: not due at kNow, but due 120
    // seconds later, when it is 60 seconds past.
    plant(kNow.addSecs(-autobackup::kDueAfterSeconds + 60));
    EXPECT_FALSE(autobackup::dueAtStart(store.path(), kNow));
    EXPECT_TRUE(autobackup::dueAtStart(store.path(), kNow.addSecs(120)));
    // A fresh backup makes it not due again.
    plant(kNow.addSecs(-60));
    EXPECT_FALSE(autobackup::dueAtStart(store.path(), kNow.addSecs(120)));
}

// Where the copy cannot go, the store stays as it was and the reason is
// noted for the program to show, once.
struct FailureCase {
    const char* name;
    const char* why;
};

// Parameterised by case name; the test body picks its setup from that name.
class AutoBackupFails : public AutoBackup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AutoBackupFails, LeavesTheStoreAndNotesWhy) {
    const QByteArray before = digest(store.path());
    autobackup::Result r;
    if (QString(GetParam().name) == "BackupsIsAFile") {
        // Opening it for writing creates an empty file where the backups folder should be, so the
        // folder cannot be made.
        QFile f(backups());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        r = autobackup::backUp(store.path(), kNow);
    } else if (QString(GetParam().name) == "FullDisk") {
        // The limit applies only for this block, while full is alive.
        const FileSizeLimit full(4096);
        r = autobackup::backUp(store.path(), kNow);
    } else {
        // A store path where no file exists.
        r = autobackup::backUp(store.folder() + "/missing.mdb", kNow);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.failure.contains(QString::fromUtf8(GetParam().why))) << r.failure.toStdString();
    EXPECT_EQ(digest(store.path()), before);
    EXPECT_TRUE(checkStore(store.path()).ok);
    EXPECT_TRUE(autobackup::backupsIn(backups()).isEmpty());
    // No temporary copy may remain after a failure.
    for (const QString& name : names()) EXPECT_FALSE(name.contains(".tmp")) << name.toStdString();

    // The note belongs to the store path that was backed up, so the missing-store case looks it up
    // under that path.
    const QString noteStore =
        QString(GetParam().name) == "MissingStore" ? store.folder() + "/missing.mdb" : store.path();
    EXPECT_EQ(autobackup::takeFailureNote(noteStore), r.failure);
    // Taking the note removes it.
    EXPECT_EQ(autobackup::takeFailureNote(noteStore), QString()) << "told once";
}

INSTANTIATE_TEST_SUITE_P(Places, AutoBackupFails,
                         ::testing::Values(FailureCase{"BackupsIsAFile", "无法创建备份文件夹"},
                                           FailureCase{"FullDisk", "磁盘空间不足"},
                                           FailureCase{"MissingStore", "找不到数据库文件"}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a disk with no byte to spare the note cannot hold its reason either;
// it is left empty, and an empty note is still a failure to tell. Nothing of
// the copy stays behind to keep the disk full.
TEST_F(AutoBackup, ANoteWithoutRoomForItsReasonIsStillTold) {
    autobackup::Result r;
    {
        // Scoped so the limit is lifted before the checks below.
        const FileSizeLimit full(0);
        r = autobackup::backUp(store.path(), kNow);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.failure.contains("磁盘空间不足")) << r.failure.toStdString();
    // Only the lock remains: neither a copy nor a temporary file.
    EXPECT_EQ(names(), QStringList({".lock"}));
    ASSERT_TRUE(QFile::exists(autobackup::failureNoteFor(store.path())));
    const QString told = autobackup::takeFailureNote(store.path());
    // Although the note was written without its reason, the text taken still speaks of disk space.
    EXPECT_TRUE(told.contains("磁盘空间")) << told.toStdString();
    EXPECT_EQ(autobackup::takeFailureNote(store.path()), QString()) << "told once";
}

TEST_F(AutoBackup, ASuccessClearsAnOldFailureNote) {
    QFile note(autobackup::failureNoteFor(store.path()));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // A note as left by an earlier failure.
    note.write("无法创建备份文件夹");
    note.close();
    ASSERT_TRUE(autobackup::backUp(store.path(), kNow).ok);
    // The successful backup removed the old note, so nothing is left to take.
    EXPECT_EQ(autobackup::takeFailureNote(store.path()), QString());
}

}  // namespace
