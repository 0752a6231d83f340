#include "platform/ProgressBox.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

ProgressBox::ProgressBox(QString what) : what_(std::move(what)) { since_.start(); }

ProgressBox::~ProgressBox() { delete box_; }

bool ProgressBox::step(double fraction)
{
    if (!interaction().progressGoesOn(what_, fraction)) cancelled_ = true;
    if (!cancelled_ && !box_ && since_.elapsed() >= kBoxAfterMs) showBox();
    if (box_ && bar_) bar_->setValue(int(fraction * 1000));
    // Until the box is up no click or key may start another command in the
    // middle of this one; while it is up, its modality keeps them away.
    const bool boxUp = box_ && box_->isVisible();
    QCoreApplication::processEvents(boxUp ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !cancelled_;
}

void ProgressBox::showBox()
{
    auto* box = new QDialog(QApplication::activeWindow());
    box->setWindowTitle(QStringLiteral("提示"));
    box->setWindowFlags(box->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* text = new QLabel(what_, box);
    bar_ = new QProgressBar(box);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(280);
    auto* cancel = new QPushButton(QStringLiteral("取消"), box);
    cancel->setObjectName(QStringLiteral("cancelProgress"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(text);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    // 取消, Esc and closing the box all stop the work; the box stays, saying
    // so, until the work has undone itself.
    QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);
    QObject::connect(box, &QDialog::rejected, box, [this, box, text, cancel] {
        cancelled_ = true;
        text->setText(QStringLiteral("正在取消…"));
        cancel->setEnabled(false);
        box->show();
    });
    box_ = box;
    interaction().showWaiting(box);
}

}  // namespace platform
