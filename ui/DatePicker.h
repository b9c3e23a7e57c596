#pragma once

#include "DateText.h"

#include <QDateEdit>
#include <functional>

class QTimer;

// The day picker. It shows the date in the user's short date format and stands for a whole
// date-time value: the time of day is kept when the user picks another date. Each date the user
// gives it is told to a screen reader as its value.
//
// A date is typed as people type it, separators and all ("12/20/26"): a separator moves on to
// the next part, and one right after a part that filled itself up is passed over. The typed date
// is taken once typing ends (a pause, Enter, or the focus leaving), not at every digit, so the
// view and a screen reader meet one date, whole.
class TDatePicker : public QDateEdit {
public:
    // How long a pause in typing ends it.
    static constexpr int kTypingEndMs = 800;

    explicit TDatePicker(const TDateFormat& format, QWidget* parent = nullptr);

    TDateTime DateTime() const { return FValue; }
    // Setting the value from the program raises no change event.
    void SetDateTime(TDateTime value);

    // The user changed the value.
    std::function<void()> OnChange;
    // The change being told is a date the user typed (and not one stepped to, or picked from
    // the calendar, which a screen reader hears as the field's new value).
    bool Typed() const { return FTaking; }

    // The short date format as Qt's display format: d, dd, m, mm, yy, yyyy and the separator
    // for '/'; every other character shown as it stands.
    static QString QtDisplayFormat(const TDateFormat& format);
    static QDate ToQDate(TDateTime value);
    static TDateTime FromQDate(const QDate& date);

protected:
    // Tab and Shift+Tab go to the next and previous control, as in every other control; Left
    // and Right step through the day, month and year, and so do the separators typed; no key
    // but Tab leaves the field.
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    // Alt+Down and F4 open the calendar; Escape closes it.
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The calendar's opening and closing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenCalendar();
    void TellValue();
    // Takes what has been typed as the date.
    void TakeTyped();
    // A separator typed: on to the next part, if there is one.
    void SelectNextPart();
    void NameCalendar();

    TDateTime FValue = 0;
    QTimer* FTypingEnd = nullptr;
    // A digit has been typed into the current part since the caret came to it.
    bool FTypedInPart = false;
    // The key being handled steps between the parts: at the first or last part it stays there.
    bool FStepsParts = false;
    bool FTaking = false;
    QWidget* FCalendarPopup = nullptr;
};
