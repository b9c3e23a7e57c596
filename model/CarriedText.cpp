#include "CarriedText.h"

#include <string_view>

namespace {

constexpr std::string_view kBetween = "\",\"";
constexpr size_t kLongestDate = 64; // as the reader of saved records takes them
constexpr char kCtrlZ = 26;

// Where the first date mark inside the text begins, or npos.
size_t FindDateMark(const std::string& text, const TDateText& dates, int currentYear)
{
    const std::string bytes = text + std::string(kBetween);
    for (size_t at = bytes.find(kBetween); at < text.size(); at = bytes.find(kBetween, at + 1)) {
        const size_t date = at + kBetween.size();
        const size_t close = bytes.find('"', date);
        if (close == std::string::npos || close - date > kLongestDate
            || bytes.compare(close, 3, kBetween) != 0)
            continue;
        TDateTime day = 0;
        if (dates.TryParse(std::string_view(bytes).substr(date, close - date), currentYear, day))
            return at;
    }
    return std::string::npos;
}

// Where the first record end inside the text that a double quote or a Ctrl-Z follows begins, or
// npos.
size_t FindRecordEnd(const std::string& text)
{
    const std::string bytes = text + "\"";
    size_t first = std::string::npos;
    for (const std::string_view end : { std::string_view("\",\"\"\r\n"), std::string_view("\",\"x\"\r\n") })
        for (size_t at = bytes.find(end); at != std::string::npos && at < first;
             at = bytes.find(end, at + 1)) {
            const size_t after = at + end.size();
            if (after < bytes.size() && (bytes[after] == '"' || bytes[after] == kCtrlZ)) {
                first = at;
                break;
            }
        }
    return first;
}

} // namespace

bool ListFileCarries(const std::string& text, const TDateText& dates)
{
    return CarriedText(text, dates) == text;
}

std::string CarriedText(std::string text, const TDateText& dates)
{
    // Texts without  ","  are nearly all of them.
    if (text.find(kBetween) == std::string::npos)
        return text;
    const int currentYear = dates.CurrentYear();
    for (;;) {
        size_t at = FindDateMark(text, dates, currentYear);
        if (at == std::string::npos)
            at = FindRecordEnd(text);
        if (at == std::string::npos || at + 2 > text.size())
            return text;
        // A blank makes that  ","  two bytes apart; no blank can make a new one.
        text.insert(at + 2, 1, ' ');
    }
}

int32_t CarryTexts(TTodoList& list, const TDateText& dates)
{
    int32_t changed = 0;
    for (int32_t p = 0; p < list.Count(); ++p) {
        TTodoItem& item = list.Item(p);
        if (item.Subject.empty())
            continue;
        std::string subject = CarriedText(item.Subject, dates);
        std::string description = CarriedText(item.Description, dates);
        if (subject == item.Subject && description == item.Description)
            continue;
        item.Subject = std::move(subject);
        item.Description = std::move(description);
        ++changed;
    }
    return changed;
}
