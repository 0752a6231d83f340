/*
 * Builds the give-up box over the active window and later deletes it. The caller shows the box,
 * runs the work, and calls closeCancelBox when the work ends.
 */
#include "platform/CancelBox.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

QDialog* cancelBox(const QString& text, QWidget* extra, const QString& button, std::function<void()> givenUp) {
    auto* box = new QDialog(QApplication::activeWindow());
    box->setWindowTitle(QStringLiteral("提示"));
    box->setWindowFlags(box->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* label = new QLabel(text, box);
    auto* cancel = new QPushButton(QStringLiteral("取消"), box);
    cancel->setObjectName(button);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(label);
    if (extra) {
        extra->setParent(box);
        layout->addWidget(extra);
    }
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);
    // reject() hides the dialog, so after giving up the handler shows it again, now saying it is
    // cancelling, with 取消 disabled.
    QObject::connect(box, &QDialog::rejected, box, [box, label, cancel, givenUp = std::move(givenUp)] {
        givenUp();
        label->setText(QStringLiteral("正在取消…"));
        cancel->setEnabled(false);
        box->show();
    });
    return box;
}

void closeCancelBox(QDialog* box) {
    if (!box) return;
    QPointer<QWidget> opener = box->parentWidget();
    // Whether the box held the keyboard must be read before the box is deleted.
    const bool hadKeyboard = box->isActiveWindow();
    delete box;
    if (opener && opener->isVisible() && (hadKeyboard || !QApplication::activeWindow())) opener->activateWindow();
}

}  // namespace platform
