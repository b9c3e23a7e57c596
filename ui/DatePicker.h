#pragma once

#include "DateText.h"

#include <QDateEdit>
#include <functional>

// The day picker. It shows the date in the user's short date format and stands for a whole
// date-time value: the time of day is kept when the user picks another date. Each date the user
// gives it is told to a screen reader as its value.
class TDatePicker : public QDateEdit {
public:
    explicit TDatePicker(const TDateFormat& format, QWidget* parent = nullptr);

    TDateTime DateTime() const { return FValue; }
    // Setting the value from the program raises no change event.
    void SetDateTime(TDateTime value);

    // The user changed the value.
    std::function<void()> OnChange;

    // The short date format as Qt's display format: d, dd, m, mm, yy, yyyy and the separator
    // for '/'; every other character shown as it stands.
    static QString QtDisplayFormat(const TDateFormat& format);
    static QDate ToQDate(TDateTime value);
    static TDateTime FromQDate(const QDate& date);

protected:
    // Tab and Shift+Tab go to the next and previous control, as in every other control; Left
    // and Right step through the day, month and year.
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    // Alt+Down and F4 open the calendar; Escape closes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenCalendar();
    void TellValue();

    TDateTime FValue = 0;
};
