#include "platform/ServerWaitBox.h"

#include "platform/CancelBox.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>

namespace platform {

ServerWaitBox::~ServerWaitBox() { delete box_; }

bool ServerWaitBox::goOn(serverwait::Millis waited)
{
    if (!cancelled_ && !box_ && waited >= kBoxAfter)
        showBox();
    // No click or key may start another command on the connection that
    // waits: until the box is up, and after it was answered, none reaches
    // the windows; while it is up, its modality keeps them away.
    const bool boxUp = box_ && box_->isVisible() && !cancelled_;
    QCoreApplication::processEvents(boxUp ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !cancelled_;
}

void ServerWaitBox::ended()
{
    delete box_;
    cancelled_ = false;
}

void ServerWaitBox::showBox()
{
    // The server is asked to stop, which may take it a few seconds: the box
    // stays, saying so, until the wait is over, so the user is never left
    // with nothing.
    box_ = cancelBox(QStringLiteral("正在等待数据库服务器…"), nullptr, QStringLiteral("cancelWait"),
                     [this] { cancelled_ = true; });
    interaction().showWaiting(box_);
}

}  // namespace platform
