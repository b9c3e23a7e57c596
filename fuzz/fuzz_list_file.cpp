// Reading a whole list file: any bytes load, stop with the date error or stop with a file error,
// never worse, and give exactly the items (and the error) of the reading rules followed line by
// line in their plainest form (below). The file lives in memory and is read through its path.
#include "DateText.h"
#include "Errors.h"
#include "ListFile.h"
#include "StrParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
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

std::vector<std::string> Lines(std::string bytes)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::vector<std::string> lines;
    std::string line;
    bool atStart = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (atStart && c == '\x1A')
            return lines;
        atStart = false;
        if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            i += c == '\r';
            lines.push_back(line);
            line.clear();
            atStart = true;
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!atStart)
        lines.push_back(line);
    return lines;
}

// Every line of a pending record is joined to it and the whole is split again.
TOutcome ReferenceLoad(const std::string& bytes, const TDateText& dates)
{
    TOutcome outcome;
    bool header = false;
    size_t count = 0;
    int subject = -1, startDate = -1, description = -1, completed = -1;
    std::string pending;
    for (std::string line : Lines(bytes)) {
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
            pending = line;
            continue;
        }
        pending.clear();
        TDateTime day = std::trunc(dates.Now());
        if (startDate >= 0) {
            try {
                day = dates.Parse(fields[static_cast<size_t>(startDate)]);
            } catch (const EConvertError& e) {
                outcome.Error = e.what();
                return outcome;
            }
        }
        outcome.Items.push_back({ fields[static_cast<size_t>(subject)],
            description >= 0 ? fields[static_cast<size_t>(description)] : std::string(), day,
            completed >= 0 && fields[static_cast<size_t>(completed)] == "x" });
    }
    if (!header && !bytes.empty())
        outcome.Result = TLoadResult::NoHeader;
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
    if (Load(path, dates) != ReferenceLoad(bytes, dates))
        std::abort();
    return 0;
}
