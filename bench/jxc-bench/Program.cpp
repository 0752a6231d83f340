/*
 * Starts and stops the whole program inside the benchmark process, and provides the helpers the
 * benchmark calls between operations.
 */
#include "bench/jxc-bench/Program.h"

#include "app/MainUnit.h"
#include "app/Startup.h"
#include "db/store/Store.h"
#include "platform/Platform.h"
#include "platform/ScriptedInteraction.h"

#include <QApplication>
#include <QTimer>

namespace bench {

Program::Program(int& argc, char** argv, platform::ScriptedInteraction& user) {
    // The interaction is installed before the application and windows exist, and it is removed
    // only after they are gone, so every box shown in between reaches `user`.
    platform::setInteraction(&user);
    app_ = std::make_unique<QApplication>(argc, argv);
    {
        // One command, as the program's start is.
        const platform::CommandScope startUp;
        CreateWindows();
        MainForm->show();
    }
    settle();
    // The clock would tick into the measurements of later operations.
    MainForm->Timer1->stop();
}

Program::~Program() {
    MainForm->hide();
    DestroyWindows();
    app_.reset();
    platform::setInteraction(nullptr);
}

double storeRoundTrips() {
    if (!MainForm || !MainForm->ADOConnection1.Connected()) return -1;
    return double(MainForm->ADOConnection1.handle()->roundTrips());
}

void settle() {
    // Events posted during the first pass are delivered and then processed by the second pass.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

}  // namespace bench
