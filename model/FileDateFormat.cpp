#include "FileDateFormat.h"

#include "Errors.h"

#include <cmath>
#include <set>

namespace {

bool SameFormat(const TDateFormat& a, const TDateFormat& b)
{
    return DateFormatText(a) == DateFormatText(b);
}

// True when other reads the date text of every day of days, in format, and reads at least one
// of them as another day.
bool ReadsAsOtherDays(const std::set<double>& days, const TDateText& format, const TDateText& other)
{
    const int currentYear = format.CurrentYear();
    bool differs = false;
    for (const double day : days) {
        TDateTime read = 0;
        if (!other.TryParse(format.Format(day), currentYear, read))
            return false;
        differs = differs || read != day;
    }
    return differs;
}

} // namespace

TLoadResult LoadInFileDateFormat(TTodoList& list, const std::string& path,
    const TDateFormatCandidates& candidates, const TClock& clock, TFileDateFormat& chosen)
{
    std::vector<TDateFormat> order;
    const auto add = [&](const TDateFormat& format) {
        for (const TDateFormat& known : order)
            if (SameFormat(known, format))
                return;
        order.push_back(format);
    };
    if (candidates.Stored)
        add(*candidates.Stored);
    add(candidates.Current);
    for (const TDateFormat& format : candidates.Others)
        add(format);

    chosen = {};
    for (const TDateFormat& format : order) {
        // Read apart, so that a format that fails halfway leaves nothing behind.
        TTodoList read;
        read.FNextID = list.FNextID;
        TLoadResult result = TLoadResult::NoFile;
        try {
            result = LoadFromFile(read, path, TDateText(format, clock));
        } catch (const EConvertError&) {
            continue;
        }
        chosen.Found = true;
        chosen.Format = format;

        std::set<double> days;
        for (const TTodoItem& item : read.Items())
            days.insert(std::trunc(item.StartDate));
        const bool storedReads = candidates.Stored && SameFormat(*candidates.Stored, format);
        const TDateText taken(format, clock);
        for (const TDateFormat& other : order) {
            if (SameFormat(other, format))
                continue;
            if (storedReads && !SameFormat(other, candidates.Current))
                continue;
            if (ReadsAsOtherDays(days, taken, TDateText(other, clock)))
                chosen.AlsoReads.push_back(other);
        }

        if (list.Count() == 0) {
            read.FCurrentIndex = list.FCurrentIndex;
            list = std::move(read);
        } else {
            list.Reserve(read.Count());
            for (const TTodoItem& item : read.Items())
                list.Append(item);
            list.FNextID = read.FNextID;
        }
        return result;
    }
    // None reads every date: read as far as the first format goes, and let its error tell.
    chosen.Format = order.front();
    return LoadFromFile(list, path, TDateText(order.front(), clock));
}
