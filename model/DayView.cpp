#include "DayView.h"

#include "DayTextCache.h"
#include "StrParser.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int kMostSummaryLines = 3;

unsigned char AsciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Finds a text in others ignoring the case of A..Z, with Horspool's shifts taken over the
// lower-cased bytes, so that most bytes of a text are skipped rather than compared.
class TFoldedSearch {
public:
    explicit TFoldedSearch(const std::string& text)
        : FNeedle(AsciiLowerCase(text))
    {
        const size_t m = FNeedle.size();
        std::fill(std::begin(FShift), std::end(FShift), m);
        for (size_t i = 0; i + 1 < m; ++i) {
            const unsigned char c = static_cast<unsigned char>(FNeedle[i]);
            FShift[c] = m - 1 - i;
            if (c >= 'a' && c <= 'z')
                FShift[c - 'a' + 'A'] = m - 1 - i;
        }
    }

    // The text must not be empty.
    bool In(const std::string& s) const
    {
        const size_t m = FNeedle.size();
        if (s.size() < m)
            return false;
        const auto* text = reinterpret_cast<const unsigned char*>(s.data());
        const auto* needle = reinterpret_cast<const unsigned char*>(FNeedle.data());
        const unsigned char last = needle[m - 1];
        const size_t lastStart = s.size() - m;
        for (size_t i = 0; i <= lastStart; i += FShift[text[i + m - 1]]) {
            if (AsciiLower(text[i + m - 1]) != last)
                continue;
            size_t j = m - 1;
            while (j > 0 && AsciiLower(text[i + j - 1]) == needle[j - 1])
                --j;
            if (j == 0)
                return true;
        }
        return false;
    }

private:
    std::string FNeedle;
    size_t FShift[256];
};
} // namespace

std::vector<int32_t> ItemsOfDay(const TTodoList& list, const TDateText& dates, TDateTime day)
{
    const std::string dayText = dates.Format(day);
    TDayTextCache texts(dates);
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (texts.Text(list.Item(i).StartDate) == dayText)
            positions.push_back(i);
    return positions;
}

int32_t FindOpenItem(const TTodoList& list, const std::string& text)
{
    if (text.empty())
        return -1;
    const TFoldedSearch search(text);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TTodoItem& item = list.Item(i);
        if (!item.Completed && (search.In(item.Subject) || search.In(item.Description)))
            return i;
    }
    return -1;
}

std::string DaySummary(const TTodoList& list, const TDateText& dates, TDateTime day)
{
    std::string summary = "To do:";
    const std::string dayText = dates.Format(day);
    TDayTextCache texts(dates);
    int lines = 0;
    for (const TTodoItem& item : list.Items()) {
        if (item.Completed || lines == kMostSummaryLines || texts.Text(item.StartDate) != dayText)
            continue;
        ++lines;
        summary += '\n' + std::to_string(lines) + ") " + item.Subject;
    }
    return lines == 0 ? "You have nothing left to do" : summary;
}

void ArrangeItems(TTodoList& list, const std::vector<int32_t>& ids)
{
    std::vector<int32_t> places;
    std::vector<int32_t> found;
    for (int32_t id : ids) {
        const int32_t p = list.IndexOfID(id);
        if (p >= 0) {
            places.push_back(p);
            found.push_back(id);
        }
    }
    std::sort(places.begin(), places.end());
    // The places already filled hold the items placed so far, so the next item is always found
    // among the places still to fill, and a swap never moves an item of another day.
    for (size_t j = 0; j < found.size(); ++j) {
        const int32_t p = list.IndexOfID(found[j]);
        if (p != places[j])
            std::swap(list.Item(p), list.Item(places[j]));
    }
}
