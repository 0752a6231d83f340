// Starting the program again once it has ended: the same program file in
// the same process, so that it keeps its folder, its environment and its
// place on the desktop's task bar.
#include "platform/Platform.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {
bool wanted = false;
}  // namespace

bool restartWanted() { return wanted; }

void setRestartWanted(bool on) { wanted = on; }

void startAgain(const QString& program, char** argv) {
    ::execv(QFile::encodeName(program).constData(), argv);
    const QByteArray why =
        ("无法重新启动“" + program + "”：" + QString::fromLocal8Bit(std::strerror(errno)) + "。请自己再启动本程序。\n")
            .toUtf8();
    std::fwrite(why.constData(), 1, size_t(why.size()), stderr);
}

}  // namespace platform
