#pragma once

#include "atodoitem.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The user's short date format: the letters d, dd, m, mm, yy, yyyy, with '/' standing for
// the date separator; any other character is written as it stands.
struct TDateFormat {
    std::string ShortDateFormat = "m/d/yy";
    char DateSeparator = '/';
};

using TClock = std::function<TDateTime()>;

// A format as one text, with its separator in place of '/' ("dd.mm.yy"): how the settings keep
// the format the list was last saved with.
std::string DateFormatText(const TDateFormat& format);
// The format such a text names: d, dd, m, mm, yy or yyyy once each (any case), blanks, and one
// separator character (printable ASCII, not a letter, digit or quote). False when the text is
// not such a format, or one whose dates would not read back as written.
bool DateFormatFromText(const std::string& text, TDateFormat& format);

// Calendar conversions for date-time values. EncodeDate raises EConvertError for a day that
// does not exist; DecodeDate takes the day a value falls on (its whole part: for values before
// 1899-12-30 the fraction is still the time of day) and gives 0/0/0 outside the calendar's range.
TDateTime EncodeDate(int year, unsigned month, unsigned day);
void DecodeDate(TDateTime value, int& year, unsigned& month, unsigned& day);

// Writes and reads the date text of a date-time value in one format. The clock gives
// the current year for two-number dates and the fifty-year window.
class TDateText {
public:
    TDateText(TDateFormat format, TClock clock);

    // The date part only, in the short date format. A two-digit year that would read back in
    // another century (outside the fifty-year window around the current year) is written with
    // four digits, which always read as written.
    std::string Format(TDateTime value) const;
    // Appends Format(value) to out.
    void AppendText(std::string& out, TDateTime value) const;
    // Raises EConvertError "'%s' is not a valid date". The time of day is 00:00.
    TDateTime Parse(const std::string& text) const;
    // Parse for readers of many dates: false instead of an exception, with the current year
    // read from the clock once by the caller.
    bool TryParse(std::string_view text, int currentYear, TDateTime& value) const;
    int CurrentYear() const;

    const TDateFormat& DateFormat() const { return FFormat; }
    TDateTime Now() const { return FClock(); }

private:
    enum class TOrder { MDY, DMY, YMD };
    // One piece of the format, read once, so that writing many dates does not read the format
    // again for each of them.
    struct TPart {
        enum TKind : char { Day, Month, ShortYear, LongYear, Literal } Kind;
        char Value; // the minimum number of digits, or the literal character
    };

    TDateFormat FFormat;
    TClock FClock;
    TOrder FOrder;
    std::vector<TPart> FParts;
};
