// The platform layer: message texts and boxes, the error guard, file dialogs,
// file copies, outside programs and the desktop launcher.
#include "platform/Fonts.h"
#include "platform/Platform.h"
#include "platform/QtInteraction.h"
#include "platform/ScriptedInteraction.h"
#include "tests/engine/UserDirs.h"
#include "tests/ui/FileSizeLimit.h"

#include "core/Errors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

class Scripted : public ::testing::Test {
protected:
    ScriptedInteraction user;
    ScopedInteraction installed{user};
};

// Gives the file's bytes, or the marker "<missing>" when it cannot be opened, so a comparison with
// expected contents fails visibly instead of matching an empty result.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed open records a fatal failure and returns from this helper only; the calling test
// carries on with its next statement.
void writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Sets or clears one environment variable for a scope.
class EnvOverride {
public:
    // Records whether the variable was set and its old bytes before changing it; a std::nullopt
    // value removes the variable for the scope.
    EnvOverride(const char* name, const std::optional<QString>& value)
        : name_(name), hadValue_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value) qputenv(name, value->toLocal8Bit());
        else qunsetenv(name);
    }
    // Restores exactly the earlier state: a variable that was set, even to an empty value, is set
    // again, and one that was not set is removed.
    ~EnvOverride() {
        if (hadValue_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    // Kept apart from old_ because qgetenv gives an empty array both for an unset variable and for
    // one set to an empty value.
    bool hadValue_;
    QByteArray old_;
};

}  // namespace

// --- texts ------------------------------------------------------------------

TEST(ErrorText, AddsFullStopOnlyAfterCharactersSortingAfterDot) {
    // A full stop is added only when the last character's code is above that of '.': '5' is 0x35 >
    // 0x2E, so "value 5" gets one, while the quote 0x27 and '-' 0x2D do not; a text already ending
    // in '.' and the empty text stay as they are.
    const struct {
        QString message;
        QString shown;
    } cases[] = {
        {"Table not found", "Table not found."},
        {"'abc' is not a valid floating point value", "'abc' is not a valid floating point value."},
        {"'abc'", "'abc'"},
        {"Done.", "Done."},
        {"无法打开数据库", "无法打开数据库."},
        {"value 5", "value 5."},
        {"a-", "a-"},  // '-' sorts before '.'
        {"", ""},
    };
    // Streaming the message names the failing case in the output, since the loop runs every case
    // under one test.
    for (const auto& c : cases) EXPECT_EQ(errorText(c.message), c.shown) << c.message.toStdString();
}

TEST(ApplicationTitle, NameWithoutFolderAndExtensionLowerCasedAfterFirstLetter) {
    // The folder is cut at either separator, everything from the first dot on is dropped, so
    // "my.app.bin" gives "my" and ".hidden" gives an empty title; then all letters after the first
    // are lower-cased, so "PROJECT1" gives "Project1".
    const struct {
        QString path;
        QString title;
    } cases[] = {
        {"C:/x/Project1.exe", "Project1"},
        {"C:\\Program Files\\jxc\\Project1.exe", "Project1"},
        {"/a/PROJECT1", "Project1"},
        {"/a/my.app.bin", "my"},
        {"/a/.hidden", ""},
        {"test_ui", "test_ui"},
    };
    for (const auto& c : cases) EXPECT_EQ(titleFromProgramPath(c.path), c.title) << c.path.toStdString();
    // The running test binary is named test_ui, so the title of the process itself is that name
    // unchanged.
    EXPECT_EQ(applicationTitle(), "test_ui");
}

// --- boxes ------------------------------------------------------------------

TEST_F(Scripted, NoticeBoxesHaveTheirCaptionButtonsAndIcon) {
    // Each call records one box instead of showing it; with no answer queued, the first
    // confirmWarning counts as OK and returns true, and the queued Cancel makes the second return
    // false.
    QWidget owner;
    notice(&owner, "销售商品成功！");
    information(&owner, "请先选择记录！");
    EXPECT_TRUE(confirmWarning(&owner, "确定要删除选中的记录？"));
    user.answers = {Answer::Cancel};
    EXPECT_FALSE(confirmWarning(&owner, "确定要删除选中的记录？"));

    const struct {
        QString text;
        Buttons buttons;
        Icon icon;
    } expected[] = {
        {"销售商品成功！", Buttons::OK, Icon::None},
        {"请先选择记录！", Buttons::OK, Icon::Information},
        {"确定要删除选中的记录？", Buttons::OKCancel, Icon::Warning},
        {"确定要删除选中的记录？", Buttons::OKCancel, Icon::Warning},
    };
    // Asserted before the loop so the indexing below stays within the recorded boxes.
    ASSERT_EQ(user.messages.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const MessageRecord& box = user.messages[i];
        EXPECT_EQ(box.owner, &owner) << i;
        // All four boxes share this fixed caption, unlike the error box of the guard, which is
        // captioned with the application title.
        EXPECT_EQ(box.caption, "提示") << i;
        EXPECT_EQ(box.text, expected[i].text) << i;
        EXPECT_EQ(box.buttons, expected[i].buttons) << i;
        EXPECT_EQ(box.icon, expected[i].icon) << i;
    }
}

// Installs an after-error hook that counts its runs and records how many boxes existed when it
// ran, so tests can check that the hook runs before the error box is shown.
class Guarded : public Scripted {
protected:
    int hookRuns = 0;
    // Starts at 99, not 0, so a hook that never ran cannot pass the check that no box was shown
    // yet.
    size_t messagesWhenHookRan = 99;
    void SetUp() override {
        setAfterErrorHook([this] {
            ++hookRuns;
            messagesWhenHookRan = user.messages.size();
        });
    }
    // Clearing the hook keeps later tests from calling a lambda that captured this destroyed
    // fixture.
    void TearDown() override { setAfterErrorHook({}); }
};

TEST_F(Guarded, EveryKindOfErrorShowsTheGeneralErrorBoxAfterCancellingEdits) {
    const struct {
        const char* name;
        std::function<void()> handler;
        QString text;
    } cases[] = {
        {"database error", [] { throw EDatabaseError("找不到文件 data.mdb"); }, "找不到文件 data.mdb."},
        {"conversion error", [] { throw EConvertError("'' is not a valid floating point value"); },
         "'' is not a valid floating point value."},
        {"std::exception", [] { throw std::runtime_error("bad thing"); }, "bad thing."},
        {"anything else", [] { throw 42; }, "未知错误."},
    };
    QWidget owner;
    for (const auto& c : cases) {
        // The recorder and the counter live on across loop turns, so each case starts from an
        // empty state.
        user.messages.clear();
        hookRuns = 0;
        bool after = false;
        // The line after handler() must never run: the throw leaves the handler, and guarded
        // catches it and shows one Stop box.
        guarded(&owner, [&] {
            c.handler();
            after = true;
        });
        EXPECT_FALSE(after) << c.name;
        EXPECT_EQ(hookRuns, 1) << c.name;
        // Zero boxes when the hook ran proves the hook runs before the error box, not after it.
        EXPECT_EQ(messagesWhenHookRan, 0u) << c.name;
        ASSERT_EQ(user.messages.size(), 1u) << c.name;
        const MessageRecord& box = user.messages[0];
        EXPECT_EQ(box.owner, &owner) << c.name;
        EXPECT_EQ(box.text, c.text) << c.name;
        // The error box uses the application title as caption, where the plain notices use a fixed
        // one.
        EXPECT_EQ(box.caption, applicationTitle()) << c.name;
        EXPECT_EQ(box.buttons, Buttons::OK) << c.name;
        EXPECT_EQ(box.icon, Icon::Stop) << c.name;
    }
}

TEST_F(Guarded, QuietHandlerShowsNothing) {
    // Without a throw the handler runs to its end, the hook stays untouched and no box is
    // recorded.
    bool ran = false;
    guarded(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(hookRuns, 0);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(Guarded, FailingHookDoesNotHideTheError) {
    // Replaces the fixture's hook for this test; TearDown still clears it afterwards.
    setAfterErrorHook([] { throw std::runtime_error("cancel failed"); });
    guarded(nullptr, [] { throw EJxcError("原来的错误"); });
    ASSERT_EQ(user.messages.size(), 1u);
    // The hook's own exception is swallowed; only the original message, with its added stop,
    // reaches the user.
    EXPECT_EQ(user.messages[0].text, "原来的错误.");
}

// --- file dialogs -----------------------------------------------------------

TEST_F(Scripted, FileDialogStartsWithTheNameLastChosenInIt) {
    // Each dialog remembers the name last chosen in it on its own; the open dialog's choice never
    // becomes the save dialog's start.
    FileDialog save(FileDialog::Kind::Save);
    FileDialog open(FileDialog::Kind::Open);
    // Answers are taken in order; std::nullopt stands for a cancelled dialog.
    user.saveAnswers = {QString("/tmp/a"), std::nullopt, QString("/tmp/b")};
    user.openAnswers = {QString("/tmp/c.bak")};

    EXPECT_EQ(save.execute(nullptr), QString("/tmp/a"));
    EXPECT_EQ(save.execute(nullptr), std::nullopt);  // cancelled: name kept
    EXPECT_EQ(open.execute(nullptr), QString("/tmp/c.bak"));
    EXPECT_EQ(save.execute(nullptr), QString("/tmp/b"));
    EXPECT_EQ(open.execute(nullptr), std::nullopt);  // queue empty: cancel

    // Starts traced: the first save starts empty, the second from /tmp/a, and the third still from
    // /tmp/a because the cancel in between kept the name.
    EXPECT_EQ(user.saveStarts, (std::vector<QString>{"", "/tmp/a", "/tmp/a"}));
    // The second open found no queued answer, counted as a cancel, and still started from
    // /tmp/c.bak.
    EXPECT_EQ(user.openStarts, (std::vector<QString>{"", "/tmp/c.bak"}));
    EXPECT_EQ(save.fileName(), "/tmp/b");
    EXPECT_EQ(open.fileName(), "/tmp/c.bak");
}

// --- modal windows ----------------------------------------------------------

TEST_F(Scripted, ModalWindowIsShownToTheHookAndClosedAfter) {
    // The scripted hook is called while the window is shown, and showModal hides the window again
    // before returning.
    QWidget window;
    bool visibleInHook = false;
    user.onModal = [&](QWidget* w) { visibleInHook = (w == &window) && w->isVisible(); };
    showModal(&window);
    ASSERT_EQ(user.modalShown.size(), 1u);
    EXPECT_EQ(user.modalShown[0], &window);
    EXPECT_TRUE(visibleInHook);
    EXPECT_FALSE(window.isVisible());
}

// The real modal loop must end when the window is closed, also when that
// happens while it is being shown.
TEST(QtModal, ReturnsWhenTheWindowCloses) {
    // If the modal loop never returns, the rescue timer sets stuck after ten seconds and exits
    // every loop, so the test fails rather than hangs.
    bool stuck = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        stuck = true;
        QCoreApplication::exit(0);  // leaves every running event loop
    });
    rescue.start(10000);

    QWidget window;
    // With the window as context, this runs only once the modal loop processes events, so the
    // close happens while the window is being shown.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    QtInteraction().showModal(&window);
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(window.isVisible());
    // showModal leaves the window application-modal.
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);

    // The second window is deleted while shown; the loop must notice that and return as well.
    auto* deleted = new QWidget;
    QTimer::singleShot(0, [&] { delete deleted; });
    QtInteraction().showModal(deleted);
    EXPECT_FALSE(stuck);
}

// A restart closes the main window as an end does and leaves the start
// itself to main(), once everything of the run is closed.
TEST(QtRestart, ClosesTheMainWindowAndAsksForTheStart) {
    // restartWanted is program-wide state, so it must be false on entry and is reset at the end
    // for later tests.
    ASSERT_FALSE(platform::restartWanted());
    QWidget window;
    window.show();
    QtInteraction().endProgram(&window);
    EXPECT_FALSE(window.isVisible());
    // endProgram hides the window just as restartProgram does, but only the restart sets the flag.
    EXPECT_FALSE(platform::restartWanted()) << "an end is no restart";
    window.show();
    QtInteraction().restartProgram(&window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(platform::restartWanted());
    platform::setRestartWanted(false);
}

// Each showing raises the modal window and makes it the active one, so that
// it never lies under the window that opened it.
TEST(QtModal, EveryShowingRaisesAndActivatesTheWindow) {
    // The opener is made active first, so the modal window has to take the activation from it.
    QWidget opener;
    opener.show();
    QApplication::setActiveWindow(&opener);
    QWidget window;
    struct RaiseCounter : QObject {
        // raisedAfterShow can grow at most once per Show, because a z-order change counts only
        // while it is behind shown; two showings must therefore end at 2.
        int shown = 0, raisedAfterShow = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) ++shown;
            if (e->type() == QEvent::ZOrderChange && shown > raisedAfterShow) ++raisedAfterShow;
            return false;
        }
    } counter;
    window.installEventFilter(&counter);
    for (int showing = 1; showing <= 2; ++showing) {
        QWidget* activeWhileUp = nullptr;
        QTimer::singleShot(0, &window, [&] {
            // Lets pending show and activation events settle before the active window is read.
            QApplication::processEvents();
            activeWhileUp = QApplication::activeWindow();
            window.close();
        });
        QtInteraction().showModal(&window);
        EXPECT_EQ(counter.raisedAfterShow, showing) << "showing " << showing;
        EXPECT_EQ(activeWhileUp, &window) << "showing " << showing;
        // Activation goes back to the opener, so the second showing also has to take it.
        QApplication::setActiveWindow(&opener);
    }
}

// --- outside programs -------------------------------------------------------

TEST_F(Scripted, ShellStartsTheFirstProgramThatStartsAndReportsNothing) {
    // unavailable lists programs whose start fails; tried is the expected order of attempts, which
    // ends at the first program that starts.
    const struct {
        const char* name;
        void (*start)();
        QStringList unavailable;
        QStringList tried;
    } cases[] = {
        {"calculator found first", startCalculator, {}, {"gnome-calculator"}},
        {"calculator found third",
         startCalculator,
         {"gnome-calculator", "kcalc"},
         {"gnome-calculator", "kcalc", "galculator"}},
        {"no calculator",
         startCalculator,
         {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"},
         {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}},
        {"editor found second", startTextEditor, {"gedit"}, {"gedit", "gnome-text-editor"}},
    };
    for (const auto& c : cases) {
        user.started.clear();
        user.unavailable = c.unavailable;
        c.start();
        QStringList tried;
        for (const auto& call : user.started) {
            tried << call.program;
            // Every program is started without arguments.
            EXPECT_TRUE(call.args.isEmpty()) << c.name;
        }
        EXPECT_EQ(tried, c.tried) << c.name;
    }
    // Even when no calculator starts at all, no box is shown.
    EXPECT_TRUE(user.messages.empty());

    // A failing address open is recorded but still shows no box.
    user.openUrlSucceeds = false;
    openAddress("mailto:support@example.com");
    EXPECT_EQ(user.urls, (std::vector<QString>{"mailto:support@example.com"}));
    EXPECT_TRUE(user.messages.empty());
}

// --- files ------------------------------------------------------------------

class CopyFile : public ::testing::Test {
protected:
    // Declared before source and target, so the folder exists when their paths are built; removed
    // with its contents at the end.
    QTemporaryDir dir;
    QString source = dir.filePath("data.mdb");
    QString target = dir.filePath("backup.bak");
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Different contents in source and target make an overwrite visible.
        writeAll(source, "new contents");
        writeAll(target, "old");
    }
    // Only files, sorted by name, so any leftover of a failed copy would show up in the list.
    QStringList folderContents() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(CopyFile, OverwritesTheTargetWithTheWholeSource) {
    // With overwriting allowed the existing target is replaced; without it a copy to a new name
    // still works.
    EXPECT_TRUE(copyFile(source, target, true));
    EXPECT_EQ(readAll(target), "new contents");
    EXPECT_TRUE(copyFile(source, dir.filePath("fresh"), false));
    EXPECT_EQ(readAll(dir.filePath("fresh")), "new contents");
    EXPECT_EQ(folderContents(), (QStringList{"backup.bak", "data.mdb", "fresh"}));
}

TEST_F(CopyFile, RefusalsLeaveTheOldTargetAsItWas) {
    // Three refusals: an existing target without leave to overwrite, a missing source, and a
    // missing target folder.
    EXPECT_FALSE(copyFile(source, target, false));
    EXPECT_FALSE(copyFile(dir.filePath("missing.mdb"), target, true));
    EXPECT_FALSE(copyFile(source, dir.filePath("no/such/folder/x.bak"), true));
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(folderContents(), (QStringList{"backup.bak", "data.mdb"}));
}

// A read error half way must not leave a half-written target behind.
TEST_F(CopyFile, FailedReadLeavesTheOldTargetAndNoLeftovers) {
    const QString unreadable = QStringLiteral("/proc/self/mem");  // reading address 0 fails
    // Skipped where the path is not a regular file.
    if (!QFileInfo(unreadable).isFile()) GTEST_SKIP() << "needs /proc";
    EXPECT_FALSE(copyFile(unreadable, target, true));
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(folderContents(), (QStringList{"backup.bak", "data.mdb"}));
}

// A write that fails half way, as on a full disk, must not leave a
// half-written target behind either. The file size limit holds for root too,
// which writes into read-only folders.
TEST_F(CopyFile, FailedWriteLeavesTheOldTargetAndNoLeftovers) {
    {
        // The limit holds only for this block, so the checks below run without it; it is smaller
        // than the source, so both copies fail part way through the write.
        FileSizeLimit full(4);
        EXPECT_FALSE(copyFile(source, target, true));
        EXPECT_FALSE(copyFile(source, dir.filePath("fresh"), false));
    }
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(folderContents(), (QStringList{"backup.bak", "data.mdb"}));
}

TEST(Files, ProgramPlacesAndDeletion) {
    // programFolder ends with a separator, unlike Qt's own program folder.
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(QFileInfo(programFile()).fileName(), "test_ui");
    EXPECT_EQ(currentDirectory(), QDir::currentPath());

    QTemporaryDir dir;
    const QString path = dir.filePath("x");
    writeAll(path, "x");
    EXPECT_TRUE(deleteFile(path));
    EXPECT_FALSE(QFile::exists(path));
    // A second deletion of the same path reports false.
    EXPECT_FALSE(deleteFile(path));
}

// --- desktop launcher -------------------------------------------------------

class Shortcut : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the temporary folder and XDG_DESKTOP_DIR is removed;
    // members are built in order, so home exists before its paths are used and is removed only
    // after the variables are restored.
    QTemporaryDir home;
    EnvOverride homeVar{"HOME", home.path()};
    EnvOverride configVar{"XDG_CONFIG_HOME", home.filePath(".config")};
    EnvOverride desktopVar{"XDG_DESKTOP_DIR", std::nullopt};
    const QString fileName = QStringLiteral("Tavrin进销存管理软件(Pelmo版).desktop");
};

TEST_F(Shortcut, LauncherStartsTheProgramInItsFolderAndIsRewrittenEachTime) {
    // Created beforehand: writing the launcher creates no folder.
    ASSERT_TRUE(QDir().mkpath(home.filePath("Desktop")));
    const QString path = writeDesktopShortcut();
    EXPECT_EQ(path, home.filePath("Desktop/" + fileName));

    // SkipEmptyParts drops blank lines, including the empty piece after the last newline.
    const QStringList lines = QString::fromUtf8(readAll(path)).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], "[Desktop Entry]");
    // Exec quotes the program path so a path with spaces stays one argument.
    for (const QString& line :
         {QString("Type=Application"), QString("Name=Tavrin进销存管理软件(Pelmo版)"), "Exec=\"" + programFile() + "\"",
          "Path=" + programFolder(), QString("Terminal=false"), QString("Categories=Office;Finance;")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();

    QString icon;
    // The last Icon= line wins when there are several.
    for (const QString& line : lines)
        if (line.startsWith("Icon=")) icon = line.mid(5);
    EXPECT_EQ(icon, programFolder() + "jxc.png");
    // The icon file must exist and load as an image, not just be named.
    EXPECT_FALSE(QImage(icon).isNull());

    // All three execute bits are required, not just the owner's.
    const auto executable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & executable, executable);

    const QByteArray first = readAll(path);
    writeAll(path, "stale");
    // Stale contents and missing execute bits show that each call writes the file anew and sets
    // its permissions again.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(writeDesktopShortcut(), path);
    EXPECT_EQ(readAll(path), first);
    EXPECT_EQ(QFile::permissions(path) & executable, executable);
}

TEST_F(Shortcut, GoesToTheDesktopFolderTheUserDirsSettingsName) {
    // Writes a user-dirs setting into the config folder; with both folders present, the setting
    // wins over the default Desktop.
    ASSERT_TRUE(nameDesktopFolder(home.filePath(".config"), "$HOME/桌面"));
    ASSERT_TRUE(QDir().mkpath(home.filePath("桌面")));
    ASSERT_TRUE(QDir().mkpath(home.filePath("Desktop")));
    EXPECT_EQ(writeDesktopShortcut(), home.filePath("桌面/" + fileName));
    EXPECT_TRUE(QFile::exists(home.filePath("桌面/" + fileName)));
    EXPECT_FALSE(QFile::exists(home.filePath("Desktop/" + fileName)));
}

// No desktop folder to write to is no error: nothing is written or created.
TEST_F(Shortcut, AMissingOrUnwritableDesktopFolderIsSkippedSilently) {
    writeAll(home.filePath("plain-file"), "x");
    // A missing folder, a plain file, and a path under a plain file: each gives an empty path and
    // no throw.
    for (const char* desktop : {"$HOME/桌面", "$HOME/plain-file", "$HOME/plain-file/Desktop"}) {
        ASSERT_TRUE(nameDesktopFolder(home.filePath(".config"), desktop));
        // The marker is kept only if the call throws, and is not empty, so a throw also fails the
        // emptiness check.
        QString path = QStringLiteral("<threw>");
        EXPECT_NO_THROW(path = writeDesktopShortcut()) << desktop;
        EXPECT_TRUE(path.isEmpty()) << desktop;
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath("桌面")));
    EXPECT_TRUE(QFileInfo(home.filePath("plain-file")).isFile());
    // Only .config, written by nameDesktopFolder, and the plain file remain: no folder or launcher
    // was created.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({".config", "plain-file"}));
}

// --- fonts ------------------------------------------------------------------

TEST(Fonts, HeightsArePixelHeights) {
    // Heights are given in pixels, not points; the family depends on which fonts are installed.
    const QFont serif = songti(13, true);
    EXPECT_EQ(serif.pixelSize(), 13);
    EXPECT_TRUE(serif.bold());
    EXPECT_TRUE(serif.family() == "SimSun" || serif.family() == "Noto Serif CJK SC") << serif.family().toStdString();

    const QFont sans = msSansSerif(11);
    EXPECT_EQ(sans.pixelSize(), 11);
    EXPECT_FALSE(sans.bold());
}
