#include "platform/ServerWaitBox.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    auto* box = new QDialog(QApplication::activeWindow());
    box->setWindowTitle(QStringLiteral("提示"));
    box->setWindowFlags(box->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* text = new QLabel(QStringLiteral("正在等待数据库服务器…"), box);
    auto* cancel = new QPushButton(QStringLiteral("取消"), box);
    cancel->setObjectName(QStringLiteral("cancelWait"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // 取消, Esc and closing the box all give the wait up. The server is then
    // asked to stop, which may take it a few seconds: the box stays, saying
    // so, until the wait is over, so the user is never left with nothing.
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
