// A dock shows the running program under its launcher only when the window's
// class (X11) or app id (Wayland) is the launcher's StartupWMClass.
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProgramIdentity, WindowClassAppIdAndLauncherAgree) {
    // The names and both variables are saved first and restored before any check, so a failing
    // expectation cannot leave them changed for later tests.
    const QString oldName = QCoreApplication::applicationName();
    const QString oldDesktopName = QGuiApplication::desktopFileName();
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    ASSERT_TRUE(QDir().mkpath(home.filePath("Desktop")));

    // The program is named before the launcher is written, so its StartupWMClass line can use the
    // name just set.
    platform::nameTheProgram();
    const QString windowClass = QCoreApplication::applicationName();
    const QString appId = QGuiApplication::desktopFileName();
    const QString launcher = platform::writeDesktopShortcut();
    QFile file(launcher);
    const bool read = file.open(QIODevice::ReadOnly);
    // Split without dropping empty pieces; contains still finds the line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');

    // Restored before the ASSERT below, which returns early on failure.
    QCoreApplication::setApplicationName(oldName);
    QGuiApplication::setDesktopFileName(oldDesktopName);
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);

    EXPECT_EQ(windowClass, QStringLiteral("jxc"));
    EXPECT_EQ(appId, windowClass);
    ASSERT_TRUE(read) << launcher.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("StartupWMClass=") + windowClass)) << lines.join('|').toStdString();
}

}  // namespace
