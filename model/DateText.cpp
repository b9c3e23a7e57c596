/*
 * Turns day-count values into date texts and back, following a short format of d, m, y and a
 * separator. The constructor splits the format into parts once and takes the order of the numbers
 * from its first letter. AppendText walks those parts, while TryParse goes by the order and the
 * separator alone, so it takes "1/2/2026" under a dd/mm/yyyy format too. DateFormatFromText ties
 * the two directions together: it accepts a format only when sample dates survive being written
 * and read. Two-digit years depend on a hundred-year window placed by the current year, which
 * writing and reading must work out alike.
 */
#include "DateText.h"

#include "Errors.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

using namespace std::chrono;

// Day 0 of a date-time value is 30 December 1899.
constexpr sys_days kDayZero = sys_days { year { 1899 } / December / 30 };
constexpr int64_t kFirstDay = (sys_days { year { 1 } / January / 1 } - kDayZero).count();
constexpr int64_t kLastDay = (sys_days { year { 9999 } / December / 31 } - kDayZero).count();

// The one way from numbers to a value, shared by EncodeDate and TryParse. On failure value keeps
// what it held.
bool TryEncodeDate(int y, unsigned m, unsigned d, TDateTime& value)
{
    // Checked first: month and day keep only a byte of what they are given.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    const year_month_day date { year { y }, month { m }, day { d } };
    // Refuses days the month does not have, such as 30 February, or 29 February outside a leap
    // year.
    if (!date.ok())
        return false;
    value = static_cast<TDateTime>((sys_days { date } - kDayZero).count());
    return true;
}

// Writes value with at least minDigits digits; returns the end of what it wrote (at most 10 bytes).
char* PutNumber(char* out, unsigned value, int minDigits)
{
    // Days, months and two-digit years first, which is nearly every number written.
    if (value < 10 && minDigits <= 1) {
        *out++ = static_cast<char>('0' + value);
        return out;
    }
    if (value < 100 && minDigits <= 2) {
        *out++ = static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
        return out;
    }
    // Digits come out lowest first, are padded with zeros and then copied in reverse: 7 with
    // minDigits 4 is stored as 7, 0, 0, 0 and written as "0007".
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < minDigits)
        digits[count++] = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Counts the same letter in either case as one run, so "Mm" has length 2. The position must lie
// inside the format.
size_t RunLength(const std::string& format, size_t at)
{
    size_t end = at + 1;
    while (end < format.size() && AsciiLower(format[end]) == AsciiLower(format[at]))
        ++end;
    return end - at;
}

// Printable ASCII that is neither a letter, a digit nor a quote.
bool IsSeparator(char c)
{
    const char letter = AsciiLower(c);
    return c > ' ' && c < 127 && !(letter >= 'a' && letter <= 'z') && !(c >= '0' && c <= '9') && c != '\''
        && c != '"';
}

} // namespace

// The stored format marks separators with '/', so d/m/yyyy with the separator '.' gives
// "d.m.yyyy". DateFormatFromText goes the other way.
std::string DateFormatText(const TDateFormat& format)
{
    std::string text = format.ShortDateFormat;
    for (char& c : text)
        if (c == '/')
            c = format.DateSeparator;
    return text;
}

bool DateFormatFromText(const std::string& text, TDateFormat& format)
{
    // Everything is collected here and copied to format only at the end, so a refused text leaves
    // the caller's format as it was.
    TDateFormat read;
    read.ShortDateFormat.clear();
    char separator = 0;
    int days = 0, months = 0, years = 0;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t run = RunLength(text, at);
        const char letter = AsciiLower(c);
        char put = letter;
        if (letter == 'd' && run <= 2) {
            ++days;
        } else if (letter == 'm' && run <= 2) {
            ++months;
        } else if (letter == 'y' && (run == 2 || run == 4)) {
            ++years;
        } else if (IsSeparator(c) && (separator == 0 || separator == c)) {
            // The first separator met fixes the only one allowed. It is stored as '/', so
            // "dd.mm.yyyy" becomes dd/mm/yyyy with '.' kept apart.
            separator = c;
            put = '/';
        } else if (c != ' ') {
            return false;
        }
        read.ShortDateFormat.append(run, put);
        at += run;
    }
    if (days != 1 || months != 1 || years != 1 || separator == 0)
        return false;
    read.DateSeparator = separator;

    // Dates must read back as written: the list file depends on it.
    const TDateTime sampleDays[] = { EncodeDate(2026, 12, 16), EncodeDate(2003, 1, 2) };
    // The clock is fixed to a day in 2026, matching the year passed to TryParse below, so both use
    // the same window for two-digit years. A day of 16 exposes a wrong order: yyyy/dd/mm writes
    // "2026/16/12", which reads as month 16 and is refused.
    const TDateText dates(read, [&] { return sampleDays[0]; });
    for (const TDateTime day : sampleDays) {
        TDateTime value = 0;
        if (!dates.TryParse(dates.Format(day), 2026, value) || value != day)
            return false;
    }
    format = read;
    return true;
}

TDateTime EncodeDate(int year, unsigned month, unsigned day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError("Invalid argument to date encode");
    return value;
}

// Gives 0 for year, month and day when the value is not finite or its day lies outside the years 1
// to 9999.
void DecodeDate(TDateTime value, int& year, unsigned& month, unsigned& day)
{
    year = 0;
    month = day = 0;
    if (!std::isfinite(value))
        return;
    // The whole part is the day, also below zero: -1.25 is 29 December 1899, 06:00.
    const double whole = std::trunc(value);
    // Must come before the cast below, since converting a double too large for int64_t is
    // undefined.
    if (whole < static_cast<double>(kFirstDay) || whole > static_cast<double>(kLastDay))
        return;
    const year_month_day date { kDayZero + days { static_cast<int64_t>(whole) } };
    year = static_cast<int>(date.year());
    month = static_cast<unsigned>(date.month());
    day = static_cast<unsigned>(date.day());
}

TDateText::TDateText(TDateFormat format, TClock clock)
    : FFormat(std::move(format))
    , FClock(std::move(clock))
    , FOrder(TOrder::MDY)
{
    // Only the first of the three letters counts: yyyy/mm/dd gives YMD. A format with none of them
    // stays at MDY.
    for (char c : FFormat.ShortDateFormat) {
        c = AsciiLower(c);
        if (c == 'd' || c == 'm' || c == 'y') {
            FOrder = c == 'd' ? TOrder::DMY : c == 'm' ? TOrder::MDY : TOrder::YMD;
            break;
        }
    }
    const std::string& text = FFormat.ShortDateFormat;
    for (size_t at = 0; at < text.size();) {
        const char letter = AsciiLower(text[at]);
        const size_t run = letter == 'd' || letter == 'm' || letter == 'y' ? RunLength(text, at) : 1;
        // For days and months this is the least number of digits, not a limit: "d" still writes 16
        // in full.
        const char digits = run == 1 ? 1 : 2;
        if (letter == 'd')
            FParts.push_back({ TPart::Day, digits });
        else if (letter == 'm')
            FParts.push_back({ TPart::Month, digits });
        else if (letter == 'y')
            FParts.push_back(run <= 2 ? TPart { TPart::ShortYear, 2 } : TPart { TPart::LongYear, 4 });
        else
            FParts.push_back({ TPart::Literal, text[at] == '/' ? FFormat.DateSeparator : text[at] });
        at += run;
    }
}

std::string TDateText::Format(TDateTime value) const
{
    std::string text;
    AppendText(text, value);
    return text;
}

void TDateText::AppendText(std::string& out, TDateTime value) const
{
    int y = 0;
    unsigned m = 0, d = 0;
    // A value that cannot be decoded is written with zeros, as "0/0/0000" for d/m/yyyy, which
    // TryParse refuses.
    DecodeDate(value, y, m, d);
    // Only years of the window read back from two digits; the clock is read for those formats only.
    bool longYear = false;
    for (const TPart& part : FParts)
        if (part.Kind == TPart::ShortYear) {
            const int first = CurrentYear() - 50;
            // With 2026 as the current year the window is 1976 to 2075. 1975 is written in four
            // digits, because "75" would read back as 2075.
            longYear = y < first || y >= first + 100;
            break;
        }
    // Built on the stack and appended in one go; a part writes at most 10 bytes.
    char buffer[128];
    char* p = buffer;
    for (const TPart& part : FParts) {
        // Flushes early so that the next part has its 10 bytes; a format of any length is thus
        // written in pieces.
        if (p > buffer + sizeof buffer - 10) {
            out.append(buffer, p);
            p = buffer;
        }
        switch (part.Kind) {
        case TPart::Day:
            p = PutNumber(p, d, part.Value);
            break;
        case TPart::Month:
            p = PutNumber(p, m, part.Value);
            break;
        case TPart::ShortYear:
            p = longYear ? PutNumber(p, static_cast<unsigned>(y), 4)
                         : PutNumber(p, static_cast<unsigned>(y % 100), part.Value);
            break;
        case TPart::LongYear:
            p = PutNumber(p, static_cast<unsigned>(y), part.Value);
            break;
        case TPart::Literal:
            *p++ = part.Value;
            break;
        }
    }
    out.append(buffer, p);
}

// Asks the clock on every call. A caller with many texts takes the year once and passes it to
// TryParse, as CarryTexts does for each text it checks.
int TDateText::CurrentYear() const
{
    int y = 0;
    unsigned m = 0, d = 0;
    DecodeDate(FClock(), y, m, d);
    return y;
}

TDateTime TDateText::Parse(const std::string& text) const
{
    TDateTime value = 0;
    if (!TryParse(text, CurrentYear(), value))
        throw EConvertError("'" + text + "' is not a valid date");
    return value;
}

// Accepts two or three numbers with the separator between them, blanks around each, and nothing
// left over at the end. The digit counts of the format are not enforced.
bool TDateText::TryParse(std::string_view text, int currentYear, TDateTime& value) const
{
    size_t p = 0;
    const auto skipBlanks = [&] {
        while (p < text.size() && text[p] == ' ')
            ++p;
    };
    const auto separator = [&] {
        skipBlanks();
        if (p < text.size() && text[p] == FFormat.DateSeparator) {
            ++p;
            return true;
        }
        return false;
    };
    // A number of at most four digits; digits counts leading zeros too.
    const auto number = [&](int& number, int& digits) {
        skipBlanks();
        number = digits = 0;
        // Digits past the fourth are stepped over but not added, so a long run cannot overflow the
        // int; the count then refuses it.
        for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p, ++digits)
            if (digits < 4)
                number = number * 10 + (text[p] - '0');
        return digits >= 1 && digits <= 4;
    };

    int n1 = 0, n2 = 0, n3 = 0, digits1 = 0, digits2 = 0, digits3 = 0;
    if (!number(n1, digits1) || !separator() || !number(n2, digits2))
        return false;
    bool three = false;
    if (separator()) {
        skipBlanks();
        // A separator may also end a two-number date: "1/2/" reads like "1/2", while in "1/2//"
        // the second one is left over and the text is refused.
        if (p < text.size() && text[p] != FFormat.DateSeparator) {
            if (!number(n3, digits3))
                return false;
            three = true;
            separator(); // one separator may follow the last number
        }
    }
    skipBlanks();
    if (p != text.size())
        return false;

    // Without a third number the year is the current one, and yearDigits stays 4 so that the
    // window below does not shift it. YMD then reads month before day, like MDY.
    int y = currentYear, m = 0, d = 0, yearDigits = 4;
    if (!three) {
        (FOrder == TOrder::DMY ? d : m) = n1;
        (FOrder == TOrder::DMY ? m : d) = n2;
    } else if (FOrder == TOrder::MDY) {
        m = n1, d = n2, y = n3, yearDigits = digits3;
    } else if (FOrder == TOrder::DMY) {
        d = n1, m = n2, y = n3, yearDigits = digits3;
    } else {
        y = n1, m = n2, d = n3, yearDigits = digits1;
    }
    if (yearDigits <= 2) {
        // The hundred years that begin fifty years before the current one.
        const int first = currentYear - 50;
        // With 2026, first is 1976 and the century added is 1900: 80 becomes 1980, while 30
        // becomes 1930, falls before 1976 and moves to 2030.
        y += first / 100 * 100;
        if (y < first)
            y += 100;
    }
    return TryEncodeDate(y, static_cast<unsigned>(m), static_cast<unsigned>(d), value);
}
