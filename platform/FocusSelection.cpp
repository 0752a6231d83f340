#include "platform/FocusSelection.h"

#include "platform/Form.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace platform {

namespace {

bool selectsText(Qt::FocusReason reason)
{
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

void selectForTyping(QWidget* field, Qt::FocusReason reason)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        if (QLineEdit* edit = combo->lineEdit()) edit->selectAll();
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(field)) {
        // A date is typed part by part; the picker itself selects the first
        // part (the last one on Backtab), except when its window comes back
        // after it had the focus once.
        if (reason == Qt::ActiveWindowFocusReason) date->setSelectedSection(date->sectionAt(0));
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->selectAll();
    }
}

// The field sees its focus-in event first and may set its own cursor there,
// so the selection is made once the focus change is complete; the event
// tells only the reason.
class FocusSelection : public QObject {
public:
    explicit FocusSelection(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now == gaining_) selectForTyping(now, reason_);
            gaining_ = nullptr;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window handle and the style hear of the focus too; only the
        // widget's own event counts.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && event->type() == QEvent::FocusIn) {
            reason_ = static_cast<QFocusEvent*>(event)->reason();
            gaining_ = qobject_cast<TForm*>(widget->window()) && selectsText(reason_) ? widget : nullptr;
        }
        return false;
    }

private:
    QPointer<QWidget> gaining_;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
};

}  // namespace

void selectFieldTextOnFocus()
{
    static QPointer<FocusSelection> installed;
    if (installed || !qApp) return;
    installed = new FocusSelection(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace platform
