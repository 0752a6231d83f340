#include "platform/ServerWaitBox.h"

#include "platform/CancelBox.h"
#include "platform/Platform.h"
#include "db/store/LockWait.h"

#include <QApplication>
#include <algorithm>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

ServerWaitBox::~ServerWaitBox() { delete box_; }

QString ServerWaitBox::clockText(serverwait::Millis waited) {
    return QStringLiteral("已等待 %1 秒").arg(waited.count() / 1000);
}

bool ServerWaitBox::goOn(serverwait::Millis waited) {
    const serverwait::TimePoint now = serverwait::now();
    // Commands run one after the other with no return to the event loop
    // (a script, a test) are each a run of their own.
    const unsigned long long stretch = lockwait::commandStretch();
    if (closing_ && (now - lastEnd_ > kRunGap || stretch != runStretch_)) close();
    closing_ = false;
    if (!runStart_) {
        runStart_ = now - waited;
        runStretch_ = stretch;
    }
    waited = std::max(waited, std::chrono::duration_cast<serverwait::Millis>(now - *runStart_));
    if (!cancelled_ && !box_ && waited >= kBoxAfter) showBox(waited);
    if (clock_) clock_->setText(clockText(waited));
    // No click or key may start another command on the connection that
    // waits: until the box is up, and after it was answered, none reaches
    // the windows; while it is up, its modality keeps them away.
    const bool boxUp = box_ && box_->isVisible() && !cancelled_;
    QCoreApplication::processEvents(boxUp ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !cancelled_;
}

void ServerWaitBox::ended() {
    // Given up, the command ends here: the next wait starts afresh.
    if (cancelled_) {
        close();
        return;
    }
    // Another wait of the same command may follow at once; the windows'
    // event loop runs again only once there is none.
    closing_ = true;
    lastEnd_ = serverwait::now();
    QTimer::singleShot(0, timers_.get(), [this] {
        if (closing_) close();
    });
}

void ServerWaitBox::close() {
    closeCancelBox(box_);
    cancelled_ = false;
    closing_ = false;
    runStart_.reset();
}

void ServerWaitBox::showBox(serverwait::Millis waited) {
    // Under the line: which server a connection is being made to, and the
    // seconds waited, so a wait that goes on is seen to go on.
    auto* extra = new QWidget;
    auto* lines = new QVBoxLayout(extra);
    lines->setContentsMargins(0, 0, 0, 0);
    const QString server = serverwait::connectingTo();
    if (!server.isEmpty()) {
        auto* name = new QLabel(QStringLiteral("服务器：") + server, extra);
        name->setObjectName(QStringLiteral("waitServer"));
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(name);
    }
    clock_ = new QLabel(clockText(waited), extra);
    clock_->setObjectName(QStringLiteral("waitClock"));
    lines->addWidget(clock_);
    // The server is asked to stop, which may take it a few seconds: the box
    // stays, saying so, until the wait is over, so the user is never left
    // with nothing.
    const QString what =
        server.isEmpty() ? QStringLiteral("正在等待数据库服务器…") : QStringLiteral("正在连接数据库服务器…");
    box_ = cancelBox(what, extra, QStringLiteral("cancelWait"), [this] { cancelled_ = true; });
    interaction().showWaiting(box_);
}

}  // namespace platform
