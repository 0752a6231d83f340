#include "platform/ProgressBox.h"

#include "platform/CancelBox.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QProgressBar>

namespace platform {

ProgressBox::ProgressBox(QString what) : what_(std::move(what)) { since_.start(); }

ProgressBox::~ProgressBox() { closeCancelBox(box_); }

bool ProgressBox::step(double fraction) {
    if (!interaction().progressGoesOn(what_, fraction)) cancelled_ = true;
    if (!cancelled_ && !box_ && since_.elapsed() >= kBoxAfterMs) showBox();
    if (box_ && bar_) bar_->setValue(int(fraction * 1000));
    // Until the box is up no click or key may start another command in the
    // middle of this one; while it is up, its modality keeps them away.
    const bool boxUp = box_ && box_->isVisible();
    QCoreApplication::processEvents(boxUp ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !cancelled_;
}

void ProgressBox::showBox() {
    bar_ = new QProgressBar;
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(280);
    // The work undoes itself after 取消; the box stays until it has.
    box_ = cancelBox(what_, bar_, QStringLiteral("cancelProgress"), [this] { cancelled_ = true; });
    interaction().showWaiting(box_);
}

}  // namespace platform
