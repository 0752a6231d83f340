// An export killed mid-write leaves its workbook under a temporary name; the
// next export into that folder removes such leftovers, and nothing else.
#include "tests/ui/DataFixture.h"

#include "platform/Spreadsheet.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QRegularExpression>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ExportLeftovers : public DataFixture {
protected:
    void exportProducts(const QString& name) {
        user.saveAnswers.push_back(outFile(name));
        MainForm->SpeedButton4->click();
    }
};

TEST_F(ExportLeftovers, ANewExportRemovesAbandonedTemporariesOfItsPatternOnly) {
    const QStringList abandoned = {"旧.xls.AbC123.tmp", "a.b.xls.zzzzzz.tmp"};
    const QStringList others = {"keep.txt",         "x.xls.tmp",        "x.xls.ABCDEFG.tmp",
                                "x.xls.ab-123.tmp", "x.bak.AbC123.tmp", "x.xls.AbC123.tmp.txt"};
    for (const QString& name : abandoned + others) write(outFile(name), "left over");

    // Another export still writing, here or in another copy of the program.
    auto running = std::make_unique<platform::SpreadsheetWriter>(outFile("running.xls"));
    const QStringList runningTemporary = entries(out.path()).filter(QRegularExpression("^running\\.xls\\..{6}\\.tmp$"));
    ASSERT_EQ(runningTemporary.size(), 1);

    exportProducts("新");
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back().text, "数据导出成功！");

    QStringList expected = others + runningTemporary + QStringList{"新.xls"};
    expected.sort();
    EXPECT_EQ(entries(out.path()), expected);

    running->finish();
    EXPECT_TRUE(QFileInfo::exists(outFile("running.xls")));
}

// A long export shows its progress and keeps the windows going; 取消 half
// way leaves no file, no temporary one and the grid where it was.
TEST_F(ExportLeftovers, ACancelHalfWayLeavesNothingBehind) {
    QStringList values;
    for (int i = 0; i < 5000; ++i) values << QStringLiteral("('C%1', %2)").arg(i).arg(i % 17);
    store->exec("insert into jxc (商品编号, 进货单价) values " + values.join(','));
    MainForm->Button2->click();
    MainForm->ADOQuery1.SetRecNo(3);

    bool tickedDuringExport = false;
    QTimer::singleShot(0, [&] { tickedDuringExport = true; });
    std::vector<double> seen;
    user.onProgress = [&](double done) { seen.push_back(done); };
    user.cancelAt = 0.5;
    exportProducts("半");
    user.cancelAt.reset();
    user.onProgress = {};

    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen.front(), 0.5);
    EXPECT_GE(seen.back(), 0.5);
    EXPECT_TRUE(tickedDuringExport);
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back().text, "已取消导出，没有写入文件！");
    EXPECT_EQ(entries(out.path()), QStringList());
    EXPECT_EQ(MainForm->ADOQuery1.RecNo(), 3);

    // Not cancelled, the same export is whole.
    exportProducts("全");
    EXPECT_EQ(user.messages.back().text, "数据导出成功！");
    EXPECT_EQ(entries(out.path()), QStringList{"全.xls"});
}

// A temporary file whose writer died is free of its lock even though the
// bytes are all there; a process that holds it open with the lock keeps it.
TEST_F(ExportLeftovers, AFileLockedByALiveProcessStays) {
    const QString held = outFile("held.xls.Hld123.tmp");
    write(held, "being written");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        ::pause();
        _exit(0);
    }
    // Wait until the child holds the lock: our own try then fails.
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int tries = 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        ASSERT_LT(++tries, 100000) << "the child never took the lock";
        ::usleep(1000);
    }
    ::close(fd);

    exportProducts("新");
    const bool kept = QFileInfo::exists(held);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(kept);

    exportProducts("新");
    EXPECT_FALSE(QFileInfo::exists(held)) << "once its writer is gone, the file is a leftover";
}

}  // namespace
