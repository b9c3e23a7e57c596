// Reading a whole list file: any bytes load, stop with the date error or stop with a file error,
// never worse, and give exactly the items (and the error) of the reading rules followed in their
// plainest form (below): records in the layout SaveToFile writes read by that layout in a file
// that begins with the header it writes, and every other record line by line. The same input,
// taken as a list of items, is saved and must load back as it was unless the format cannot tell
// it from another list. The file lives in memory and is read through its path, which a date
// error names with the line of its record.
#include "DateText.h"
#include "Errors.h"
#include "ListFile.h"
#include "SavedListAmbiguity.h"
#include "StrParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct TItem {
    std::string Subject, Description;
    TDateTime StartDate;
    bool Completed;
    bool operator==(const TItem&) const = default;
};

struct TOutcome {
    TLoadResult Result = TLoadResult::Loaded;
    std::vector<TItem> Items;
    std::string Error; // the message of the error that stopped the load
    bool operator==(const TOutcome&) const = default;
};

struct TLine {
    std::string Text; // without its line break
    size_t Start; // where it begins in the bytes
};

std::vector<TLine> Lines(const std::string& bytes)
{
    std::vector<TLine> lines;
    std::string line;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            i += c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
            lines.push_back({ line, start });
            line.clear();
            start = i + 1;
        } else {
            line += c;
        }
    }
    if (start < bytes.size())
        lines.push_back({ line, start });
    return lines;
}

// Where the first record end at or after from begins:  ","  x or nothing  "  CR LF, then a double
// quote, a Ctrl-Z or the end of the bytes.
size_t RecordEnd(const std::string& bytes, size_t from, bool& completed)
{
    for (size_t at = bytes.find("\",\"", from); at != std::string::npos; at = bytes.find("\",\"", at + 1))
        for (const std::string_view mark : { "x", "" }) {
            const std::string end = "\",\"" + std::string(mark) + "\"\r\n";
            const size_t after = at + end.size();
            if (bytes.compare(at, end.size(), end) == 0
                && (after == bytes.size() || bytes[after] == '"' || bytes[after] == '\x1A')) {
                completed = !mark.empty();
                return at;
            }
        }
    return std::string::npos;
}

// The record SaveToFile's layout reads at start, and where the next line begins after it.
bool SavedRecord(const std::string& bytes, size_t start, const TDateText& dates, TItem& item, size_t& next)
{
    if (start >= bytes.size() || bytes[start] != '"')
        return false;
    bool completed = false;
    size_t end = RecordEnd(bytes, start + 1, completed);
    if (end == std::string::npos)
        return false;
    for (size_t mark = start + 1; mark <= end; ++mark) {
        TDateTime day = 0;
        size_t length = 0;
        if (!DateMarkAt(bytes, mark, end + 3, dates, day, length))
            continue;
        const size_t description = mark + 6 + length;
        if (end < description && (end = RecordEnd(bytes, description, completed)) == std::string::npos)
            return false;
        for (size_t other = description; other < end; ++other) {
            TDateTime otherDay = 0;
            size_t otherLength = 0;
            if (DateMarkAt(bytes, other, end, dates, otherDay, otherLength))
                return false;
        }
        item = { bytes.substr(start + 1, mark - start - 1), bytes.substr(description, end - description), day,
            completed };
        next = end + (completed ? 7 : 6);
        return true;
    }
    return false;
}

// Every line of a pending record is joined to it and the whole is split again.
TOutcome ReferenceLoad(std::string bytes, const TDateText& dates, const std::string& path)
{
    const bool empty = bytes.empty();
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    const std::string savedHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";
    const bool saved = bytes.compare(0, savedHeader.size(), savedHeader) == 0;
    const std::vector<TLine> lines = Lines(bytes);
    TOutcome outcome;
    bool header = false;
    size_t count = 0;
    int subject = -1, startDate = -1, description = -1, completed = -1;
    std::string pending;
    size_t pendingLine = 0; // where the pending record began
    for (size_t i = 0; i < lines.size(); ++i) {
        TItem item;
        size_t next = 0;
        if (saved && header && pending.empty() && SavedRecord(bytes, lines[i].Start, dates, item, next)) {
            outcome.Items.push_back(item);
            while (i + 1 < lines.size() && lines[i + 1].Start < next)
                ++i;
            continue;
        }
        if (bytes[lines[i].Start] == '\x1A') {
            if (lines[i].Start + 1 < bytes.size())
                outcome.Result = TLoadResult::PartlyLoaded;
            break;
        }
        std::string line = lines[i].Text;
        if (!pending.empty())
            line = pending + "\r\n" + line;
        bool blank = true;
        for (unsigned char c : line)
            blank = blank && c <= 32;
        if (blank)
            continue;
        const std::vector<std::string> fields = ParseCSVLine(line);
        if (!header) {
            header = true;
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string name = AsciiUpperCase(fields[i]);
                const int at = static_cast<int>(i);
                if (name == "SUBJECT")
                    subject = at;
                else if (name == "START DATE")
                    startDate = at;
                else if (name == "DESCRIPTION")
                    description = at;
                else if (name == "COMPLETED")
                    completed = at;
            }
            count = fields.size();
            if (subject < 0)
                return { TLoadResult::NoSubject, {}, {} };
            continue;
        }
        if (fields.size() < count) {
            if (pending.empty())
                pendingLine = i;
            pending = line;
            continue;
        }
        const size_t first = pending.empty() ? i : pendingLine;
        pending.clear();
        TDateTime day = std::trunc(dates.Now());
        if (startDate >= 0) {
            try {
                day = dates.Parse(fields[static_cast<size_t>(startDate)]);
            } catch (const EConvertError& e) {
                outcome.Error
                    = std::string(e.what()) + " (line " + std::to_string(first + 1) + " of '" + path + "')";
                return outcome;
            }
        }
        outcome.Items.push_back({ fields[static_cast<size_t>(subject)],
            description >= 0 ? fields[static_cast<size_t>(description)] : std::string(), day,
            completed >= 0 && fields[static_cast<size_t>(completed)] == "x" });
    }
    if (!header && !empty)
        outcome.Result = TLoadResult::NoHeader;
    else if (!pending.empty())
        outcome.Result = TLoadResult::PartlyLoaded;
    return outcome;
}

TOutcome Load(const std::string& path, const TDateText& dates)
{
    TOutcome outcome;
    TTodoList list;
    try {
        outcome.Result = LoadFromFile(list, path, dates);
    } catch (const EConvertError& e) {
        outcome.Error = e.what();
    }
    // A file error cannot happen on a file in memory: it escapes and counts as a crash.
    int32_t id = -1;
    for (const TTodoItem& item : list.Items()) {
        if (item.ID <= id)
            std::abort(); // IDs grow and never repeat
        id = item.ID;
        outcome.Items.push_back({ item.Subject, item.Description, item.StartDate, item.Completed });
    }
    return outcome;
}

// The input as a list: items of any bytes, on days two-digit years reach, saved and loaded.
void CheckRoundTrip(
    const uint8_t* data, size_t size, int file, const std::string& path, const TDateText& dates)
{
    FuzzedDataProvider input(data, size);
    TTodoList list;
    std::vector<TItem> items;
    while (input.remaining_bytes() > 0 && list.Count() < 16) {
        std::string subject = input.ConsumeRandomLengthString(256);
        std::string description = input.ConsumeRandomLengthString(1024);
        const TDateTime day = EncodeDate(2003, 6, 15) + input.ConsumeIntegralInRange(-18000, 18000);
        const bool completed = input.ConsumeBool();
        if (!subject.empty())
            items.push_back({ subject, description, day, completed });
        TTodoItem& item = list.CreateItem(std::move(subject), std::move(description));
        item.StartDate = day + 0.25;
        item.Completed = completed;
    }
    if (IsAmbiguous(list, dates))
        return;
    const std::string bytes = ListFileText(list, dates);
    if (::ftruncate(file, 0) != 0
        || ::pwrite(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    const TOutcome loaded = Load(path, dates);
    if (loaded.Result != TLoadResult::Loaded || !loaded.Error.empty() || loaded.Items != items)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int file = ::memfd_create("listamo-fuzz-list", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    if (file < 0 || ::ftruncate(file, 0) != 0 || ::pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();

    const TDateTime now = EncodeDate(2003, 6, 15) + 0.5;
    const TDateText dates({}, [now] { return now; });
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (Load(path, dates) != ReferenceLoad(bytes, dates, path))
        std::abort();
    CheckRoundTrip(data, size, file, path, dates);
    return 0;
}
