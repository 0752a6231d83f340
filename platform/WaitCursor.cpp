#include "platform/WaitCursor.h"

#include "db/store/LockWait.h"
#include "platform/Platform.h"
#include "platform/ServerWaitBox.h"

#include <QApplication>
#include <QCursor>

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

namespace platform {

// The store tells when it starts and stops waiting for a lock; each start
// is followed by one stop.
void showWaitCursorWhileTheStoreWaits() {
    lockwait::setWaitHook([](bool waiting) {
        if (waiting) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else QApplication::restoreOverrideCursor();
    });
    static ServerWaitBox serverWaits;
    serverwait::setWatcher(&serverWaits);
}

}  // namespace platform
