#pragma once

#include "atodoitem.h"

#include <functional>
#include <string>

// The user's short date format: the letters d, dd, m, mm, yy, yyyy, with '/' standing for
// the date separator; any other character is written as it stands.
struct TDateFormat {
    std::string ShortDateFormat = "m/d/yy";
    char DateSeparator = '/';
};

using TClock = std::function<TDateTime()>;

// Calendar conversions for date-time values.
TDateTime EncodeDate(int year, unsigned month, unsigned day);
void DecodeDate(TDateTime value, int& year, unsigned& month, unsigned& day);

// Writes and reads the date text of a date-time value in one format. The clock gives
// the current year for two-number dates and the fifty-year window.
class TDateText {
public:
    TDateText(TDateFormat format, TClock clock);

    // The date part only, in the short date format.
    std::string Format(TDateTime value) const;
    // Raises EConvertError "'%s' is not a valid date". The time of day is 00:00.
    TDateTime Parse(const std::string& text) const;

    const TDateFormat& DateFormat() const { return FFormat; }
    TDateTime Now() const { return FClock(); }

private:
    TDateFormat FFormat;
    TClock FClock;
};
