#include "platform/DatePicker.h"

#include "core/Regional.h"
#include "platform/Clock.h"

#include <QLineEdit>

// The picker holds a calendar day. Kept in UTC, its day at 00:00 always
// exists, also where daylight saving starts at local midnight.
TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateEdit(parent) {
    setTimeSpec(Qt::UTC);
    setDate(platform::today());
    setCalendarPopup(true);
    setDisplayFormat(regional::shortDateFormat());
}

QDate TDateTimePicker::typedDate() const {
    const QDate day = regional::parseTypedDate(lineEdit()->text());
    return day.isValid() && day >= minimumDate() && day <= maximumDate() ? day : QDate();
}

bool TDateTimePicker::takeTypedDate() {
    const QDate day = typedDate();
    if (!day.isValid()) return false;
    if (day != date()) setDate(day);
    return true;
}

void TDateTimePicker::focusOutEvent(QFocusEvent* event) {
    takeTypedDate();  // else Qt puts the last day it could read back
    QDateEdit::focusOutEvent(event);
}
