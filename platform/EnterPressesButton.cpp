/*
 * Turns Return or keypad Enter on a focused, enabled push button of a TForm window into a click of
 * that button. One event filter on the whole application does this.
 */
#include "platform/EnterPressesButton.h"

#include "platform/Form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace platform {

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !qobject_cast<TForm*>(button->window()))
            return false;
        button->click();
        // Returning true swallows the key, so the button and its window never see it.
        return true;
    }
};

}  // namespace

void pressFocusedButtonOnEnter() {
    // The QPointer empties if the filter is destroyed, so a later call installs it again. With no
    // application yet, nothing happens.
    static QPointer<EnterPressesButton> installed;
    if (installed || !qApp) return;
    installed = new EnterPressesButton(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace platform
