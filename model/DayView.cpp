#include "DayView.h"

#include <algorithm>
#include <functional>

namespace {
constexpr int kMostSummaryLines = 3;

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct LowerHash {
    size_t operator()(char c) const { return std::hash<char>()(AsciiLower(c)); }
};

struct LowerEqual {
    bool operator()(char a, char b) const { return AsciiLower(a) == AsciiLower(b); }
};
} // namespace

std::vector<int32_t> ItemsOfDay(const TTodoList& list, const TDateText& dates, TDateTime day)
{
    const std::string dayText = dates.Format(day);
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (dates.Format(list.Item(i).StartDate) == dayText)
            positions.push_back(i);
    return positions;
}

int32_t FindOpenItem(const TTodoList& list, const std::string& text)
{
    if (text.empty())
        return -1;
    // Compares without making lower-case copies of every text it looks through.
    const std::boyer_moore_horspool_searcher searcher(text.begin(), text.end(), LowerHash(), LowerEqual());
    const auto holds
        = [&](const std::string& s) { return std::search(s.begin(), s.end(), searcher) != s.end(); };
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TTodoItem& item = list.Item(i);
        if (!item.Completed && (holds(item.Subject) || holds(item.Description)))
            return i;
    }
    return -1;
}

std::string DaySummary(const TTodoList& list, const TDateText& dates, TDateTime day)
{
    std::string summary = "To do:";
    const std::string dayText = dates.Format(day);
    int lines = 0;
    for (const TTodoItem& item : list.Items()) {
        if (item.Completed || lines == kMostSummaryLines || dates.Format(item.StartDate) != dayText)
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
