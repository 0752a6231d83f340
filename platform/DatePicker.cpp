#include "platform/DatePicker.h"

#include "core/Regional.h"
#include "platform/Clock.h"

// The picker holds a calendar day. Kept in UTC, its day at 00:00 always
// exists, also where daylight saving starts at local midnight.
TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateEdit(parent)
{
    setTimeSpec(Qt::UTC);
    setDate(platform::today());
    setCalendarPopup(true);
    setDisplayFormat(regional::shortDateFormat());
}
