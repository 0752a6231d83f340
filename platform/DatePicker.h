#pragma once
// A date field with a drop-down calendar, in the short date format. Tab
// leaves it at once, as it leaves every other field, instead of stepping
// through the year, month and day first.
//
// The field's value lags behind a text it cannot take as it stands: a year
// typed with two digits where four are shown leaves the old day as the
// value, and Qt reads a two-digit year field as 19yy. What is typed is read
// here as the short date is read everywhere else; leaving the field takes it.
#include <QDateEdit>

class TDateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* parent = nullptr);

    // The day the text in the field names; invalid when it names none.
    QDate typedDate() const;
    // Makes the typed day the field's value; false when the text names no day.
    bool takeTypedDate();

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    void focusOutEvent(QFocusEvent* event) override;
};
