// Reading a date text in several short date formats: never more than false or the date error,
// and a date read back from its own text is the same day.
#include "DateText.h"
#include "Errors.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const TDateFormat kFormats[] = {
    { "m/d/yy", '/' },
    { "dd.mm.yyyy", '.' },
    { "yyyy/mm/dd", '/' },
    { "yyyy. mm. dd.", '.' },
    { "d/m/yy", '-' },
    { "yy/mm/dd", ' ' },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Three bytes choose the format and the current year (1 to 9999); the rest is the text.
    if (size < 3)
        return 0;
    const TDateFormat& format = kFormats[data[0] % std::size(kFormats)];
    const int currentYear = (data[1] | data[2] << 8) % 9999 + 1;
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
    const TDateTime now = EncodeDate(currentYear, 6, 15) + 0.5;
    const TDateText dates(format, [now] { return now; });
    if (dates.CurrentYear() != currentYear)
        std::abort();

    TDateTime value = 0;
    const bool read = dates.TryParse(text, currentYear, value);
    try {
        if (dates.Parse(text) != value || !read)
            std::abort();
    } catch (const EConvertError& e) {
        // The message is a C string: a NUL in the text ends it there.
        const std::string message = "'" + text + "' is not a valid date";
        if (read || e.what() != message.substr(0, message.find('\0')))
            std::abort();
    }
    if (!read)
        return 0;
    if (value != std::trunc(value))
        std::abort(); // a date text has no time of day

    // Written back and read again: the same day, so long as the year survives the format (a
    // two-digit year stands for the hundred years around the current one).
    int year = 0;
    unsigned month = 0, day = 0;
    DecodeDate(value, year, month, day);
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        std::abort();
    const bool twoDigitYear = format.ShortDateFormat.find("yyyy") == std::string::npos;
    if (!twoDigitYear || (year >= currentYear - 50 && year < currentYear + 50)) {
        TDateTime again = 0;
        if (!dates.TryParse(dates.Format(value), currentYear, again) || again != value)
            std::abort();
    }
    return 0;
}
