// The launcher jxc, as the desktop's menu starts it: when it cannot make the
// data folder or the books, it says why on the terminal and, where there is
// a desktop, has the program show it in a window. Here the program and the
// store tool beside it are stand-ins that note how they were started.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string s(const QString& text) { return text.toStdString(); }

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(root.filePath("bin")));
        ASSERT_TRUE(QDir().mkpath(root.filePath("lib/jxc")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(JXC_LAUNCHER), root.filePath("bin/jxc")));
        // Each notes its arguments, one a line, and does what `jxcdbFails` says.
        stand_in("lib/jxc/Project1", "{ echo started; printf '%s\\n' \"$@\"; } > \"$NOTES/program\"\n");
        stand_in("bin/jxcdb",
                 "printf '%s\\n' \"$@\" > \"$NOTES/jxcdb\"\n"
                 "if [ -n \"$JXCDB_FAILS\" ]; then echo 'jxcdb：磁盘已满' >&2; exit 1; fi\n"
                 ": > \"$2\"\n");
        ASSERT_TRUE(QDir().mkpath(root.filePath("notes")));
        QFile plain(root.filePath("a-file"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }

    void stand_in(const char* path, const QByteArray& body) {
        QFile f(root.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        ASSERT_TRUE(f.setPermissions(f.permissions() | QFile::ExeOwner));
    }

    struct Run {
        int code = -1;
        QString err;
    };
    Run launch(const QString& dataDir, const QString& display, bool jxcdbFails = false) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("JXC_DATA_DIR", dataDir);
        env.insert("NOTES", root.filePath("notes"));
        env.remove("WAYLAND_DISPLAY");
        if (display.isEmpty()) env.remove("DISPLAY");
        else env.insert("DISPLAY", display);
        if (jxcdbFails) env.insert("JXCDB_FAILS", "1");
        else env.remove("JXCDB_FAILS");
        p.setProcessEnvironment(env);
        p.start(root.filePath("bin/jxc"), {});
        Run r;
        if (!p.waitForFinished(60'000)) {
            ADD_FAILURE() << "the launcher did not finish";
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.code = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QStringList notes(const char* who) const {
        QFile f(root.filePath("notes/" + QString::fromLatin1(who)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir root;
};

TEST_F(Launcher, AFolderThatCannotBeMadeIsToldOnTheTerminalAndInAWindow) {
    // A folder under a file cannot be made, by anybody: as a disk not there.
    const QString data = root.filePath("a-file/账本");
    const Run r = launch(data, ":0");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("jxc：无法创建数据文件夹“" + data + "”")) << s(r.err);
    const QStringList program = notes("program");
    ASSERT_EQ(program.size(), 3) << s(program.join('|'));
    EXPECT_EQ(program[1], "--message");
    EXPECT_TRUE(program[2].startsWith("无法创建数据文件夹“" + data + "”")) << s(program[1]);
    EXPECT_TRUE(program[2].contains("请先接上它再启动本程序")) << s(program[2]);
    EXPECT_TRUE(notes("jxcdb").isEmpty());
}

TEST_F(Launcher, WithNoDesktopOnlyTheTerminalIsTold) {
    const Run r = launch(root.filePath("a-file/账本"), {});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("无法创建数据文件夹")) << s(r.err);
    EXPECT_TRUE(notes("program").isEmpty());
}

TEST_F(Launcher, BooksThatCannotBeMadeAreToldInAWindowToo) {
    const QString data = root.filePath("账本");
    const Run r = launch(data, ":0", true);
    EXPECT_EQ(r.code, 1);
    const QStringList program = notes("program");
    ASSERT_EQ(program.size(), 3) << s(program.join('|'));
    EXPECT_EQ(program[1], "--message");
    EXPECT_TRUE(program[2].contains("无法在数据文件夹“" + data + "”里创建账本 data.mdb（jxcdb：磁盘已满）"))
        << s(program[2]);
}

TEST_F(Launcher, AFolderThatCanBeMadeStartsTheProgramInItOnANewStore) {
    const QString data = root.filePath("新/账本");
    const Run r = launch(data, ":0");
    EXPECT_EQ(r.code, 0) << s(r.err);
    EXPECT_EQ(notes("jxcdb"), QStringList({"init", "data.mdb"}));
    EXPECT_EQ(notes("program"), QStringList{"started"}) << "started with no arguments";
    EXPECT_TRUE(QFile::exists(data + "/data.mdb"));
}

}  // namespace
