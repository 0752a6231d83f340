#include "platform/FocusSelection.h"

#include "platform/Form.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace platform {

namespace {

bool selectsText(Qt::FocusReason reason) {
    switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::OtherFocusReason:
            return true;
        default:
            // A mouse click, or the return from a pop-up such as a combo box's
            // list or a date picker's calendar: the field is left as it was.
            return false;
    }
}

void selectForTyping(QWidget* field, Qt::FocusReason reason) {
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        if (QLineEdit* edit = combo->lineEdit()) edit->selectAll();
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(field)) {
        // A date is typed part by part: the picker selects its first part
        // itself (the last one on Backtab), but not when its window comes
        // back after it had the focus once.
        if (reason == Qt::ActiveWindowFocusReason) date->setSelectedSection(date->sectionAt(0));
    }
}

// The field handles its focus-in event after this filter and may set its
// cursor there, so the selection waits for the focus change to be complete,
// which the application announces after the event; the event gives the reason.
class FocusSelection : public QObject {
public:
    explicit FocusSelection(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now == gaining_) selectForTyping(now, reason_);
            gaining_ = nullptr;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        // The window handle and the style hear of the focus too; only the
        // widget's own event counts.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        reason_ = static_cast<QFocusEvent*>(event)->reason();
        gaining_ = qobject_cast<TForm*>(widget->window()) && selectsText(reason_) ? widget : nullptr;
        return false;
    }

private:
    QPointer<QWidget> gaining_;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
};

}  // namespace

void selectFieldTextOnFocus() {
    static QPointer<FocusSelection> installed;
    if (installed || !qApp) return;
    installed = new FocusSelection(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace platform
