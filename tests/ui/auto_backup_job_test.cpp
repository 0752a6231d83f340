// When the program has its store backed up by itself: a due backup at start,
// one at the end of a run that wrote, none after a run that only looked; and
// a failed backup told once the next time the main window shows.
#include "tests/ui/AppFixture.h"

#include "datamgmt/AutoBackupJob.h"
#include "db/stores/AutoBackup.h"
#include "db/sqlite/FileCheck.h"
#include "sales/XsspUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

namespace {

class AutoBackupJob : public AppFixture {
protected:
    // One product, P1, with ten in stock, so the test has something to sell.
    void fillStore() override {
        store->exec(
            "insert into jxc (商品编号, 商品名称, 进货单价, 进货数量, 进货金额, 销售数量, 销售金额, 库存数量, "
            "库存金额) values ('P1', '矿泉水', 2, 10, 20, 0, 0, 10, 20)");
    }
    void SetUp() override {
        JXC_FILE_STORE_ONLY("the automatic backup of the file");
        // Set before the fixture starts the application, so the backup job it asks for names this
        // program. The first test checks for that.
        qputenv("JXCDB", JXC_JXCDB);
        AppFixture::SetUp();
    }
    void TearDown() override {
        AppFixture::TearDown();
        // Cleared after teardown so later suites do not inherit it.
        qunsetenv("JXCDB");
    }
    // Runs the job the program asked for, as the system would.
    void runJob(const platform::ScriptedInteraction::ProgramCall& call) {
        // QProcess::execute waits for the job to end. An exit code of 0 means the backup was
        // written.
        EXPECT_EQ(QProcess::execute(call.program, call.args), 0);
    }
    QStringList backups() const { return autobackup::backupsIn(autobackup::folderFor(store->path())); }
};

TEST_F(AutoBackupJob, ARunThatSellsIsBackedUpAtItsEndWithTheSale) {
    // With no backup in the folder yet, a start always counts as due and asks for exactly one job.
    autobackup::atStart(QDateTime::currentDateTime());
    ASSERT_EQ(user.started.size(), 1u) << "no backup yet: one is due at start";
    EXPECT_EQ(user.started[0].program, QString(JXC_JXCDB));
    EXPECT_EQ(user.started[0].args, QStringList({"backup", QFileInfo(store->path()).canonicalFilePath()}));
    runJob(user.started[0]);
    ASSERT_EQ(backups().size(), 1);

    int sales = 0;
    // The sales window opens modally, so the sale is made from this hook: it fires only for that
    // window and presses its save button once.
    user.onModal = [&](QWidget* w) {
        if (w != XsspForm) return;
        ++sales;
        XsspForm->SpeedButton1->click();
    };
    MainForm->SpeedButton9->click();
    ASSERT_EQ(sales, 1);
    ASSERT_EQ(store->scalar("select count(*) from xsmx"), "1");

    // The sale wrote to the store, so the end of the run asks for a second job.
    autobackup::atEnd();
    ASSERT_EQ(user.started.size(), 2u) << "the run wrote: a backup at its end";
    runJob(user.started[1]);
    const QStringList names = backups();
    ASSERT_EQ(names.size(), 2);
    // The last name listed is taken to be the newest backup, the one the second job wrote.
    const QString newest = autobackup::folderFor(store->path()) + "/" + names.last();
    EXPECT_TRUE(checkStore(newest).ok);
    sqlite3* db = nullptr;
    // Opened read-only, so checking the copy cannot change it.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(newest).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select count(*) from xsmx where 商品编号='P1'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1) << "the backup holds the sale";
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(AutoBackupJob, ARunThatOnlyLooksStartsNoJobAndARecentBackupIsNotDue) {
    ASSERT_TRUE(QDir().mkpath(autobackup::folderFor(store->path())));
    const QDateTime now = QDateTime::currentDateTime();
    // A copy named as a backup made an hour before now makes a recent backup exist without running
    // a job.
    ASSERT_TRUE(QFile::copy(store->path(),
                            autobackup::folderFor(store->path()) + "/" + autobackup::backupName(now.addSecs(-3600))));
    autobackup::atStart(now);
    // Only opening a window writes nothing, so the end of the run, like its start, must start no
    // job.
    MainForm->SpeedButton10->click();  // the sales detail window, only looked at
    autobackup::atEnd();
    EXPECT_TRUE(user.started.empty());
}

TEST_F(AutoBackupJob, AFailureIsToldOnceWhenTheMainWindowShowsAgain) {
    QFile note(autobackup::failureNoteFor(store->path()));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // A failure note is left as a failed job would leave it.
    note.write("无法创建备份文件夹“/x/backups”");
    note.close();
    user.messages.clear();
    // The window is shown twice, yet only one message may follow, because showing it the first
    // time consumes the note.
    for (int showing = 0; showing < 2; ++showing) {
        MainForm->hide();
        MainForm->show();
        QApplication::processEvents();
    }
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].caption, "提示");
    EXPECT_EQ(user.messages[0].owner, MainForm);
    EXPECT_TRUE(user.messages[0].text.startsWith("自动备份失败")) << user.messages[0].text.toStdString();
    EXPECT_TRUE(user.messages[0].text.contains("无法创建备份文件夹“/x/backups”"));
    // The note is removed once told, which is what keeps the second showing silent.
    EXPECT_FALSE(note.exists());
}

// A job on a full disk may leave its note empty: that is a failure too.
TEST_F(AutoBackupJob, AnEmptyNoteIsToldAsAFailure) {
    // An empty note, as a job writing on a full disk may leave it.
    QFile note(autobackup::failureNoteFor(store->path()));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    user.messages.clear();
    MainForm->hide();
    MainForm->show();
    QApplication::processEvents();
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(user.messages[0].text.startsWith("自动备份失败")) << user.messages[0].text.toStdString();
    // With no reason in the note, the message names disk space as the cause.
    EXPECT_TRUE(user.messages[0].text.contains("磁盘空间")) << user.messages[0].text.toStdString();
    EXPECT_FALSE(note.exists());
}

}  // namespace
