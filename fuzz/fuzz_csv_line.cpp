// Record splitting: the fast splitter, its view form and the incremental field counter must all
// agree with the splitting rules stated plainly (below), whatever the bytes.
#include "CSVFieldCounter.h"
#include "StrParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rules in their plainest form, one character at a time.
std::vector<std::string> ReferenceSplit(std::string_view s)
{
    std::vector<std::string> fields;
    size_t p = 0;
    while (p < s.size()) {
        const bool quoted = s[p] == '"';
        if (quoted)
            ++p;
        const std::string_view rest = p < s.size() ? s.substr(p) : std::string_view();
        size_t f = rest.size();
        if (quoted) {
            size_t at = std::string_view::npos;
            for (size_t i = 0; i + 1 < rest.size(); ++i)
                if (rest[i] == '"' && rest[i + 1] == ',') {
                    at = i;
                    break;
                }
            if (at != std::string_view::npos)
                f = at;
            else if (!rest.empty() && rest.back() == '"')
                f = rest.size() - 1;
        } else {
            for (size_t i = 0; i < rest.size(); ++i)
                if (rest[i] == ',') {
                    f = i;
                    break;
                }
        }
        fields.emplace_back(rest.substr(0, f));
        p += f + 1;
        if (quoted && p < s.size() && s[p] == ',')
            ++p;
    }
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte says how long the pieces are in which the record grows, besides its lines.
    if (size == 0)
        return 0;
    const size_t step = (data[0] % 16 + 1) * 16;
    const std::string record(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<std::string> expected = ReferenceSplit(record);
    if (ParseCSVLine(record) != expected)
        std::abort();
    std::vector<std::string_view> views;
    ParseCSVFields(record, views);
    if (std::vector<std::string>(views.begin(), views.end()) != expected)
        std::abort();

    // The counter, fed a record that grows as a record of many lines does, counts as the splitter
    // does at every length it is asked about.
    TCSVFieldCounter counter;
    for (size_t length = 0, next = 0; length < record.size(); length = next) {
        next = std::min(record.size(), length + step);
        if (const size_t lineEnd = record.find('\n', length); lineEnd < next)
            next = lineEnd + 1;
        const std::string_view prefix(record.data(), next);
        if (counter.Count(prefix) != ReferenceSplit(prefix).size())
            std::abort();
    }
    return 0;
}
