/*
 * Cuts list records into fields and holds small byte-wise string helpers. ParseCSVFields does the
 * splitting and yields views; ParseCSVLine runs it and copies the views into strings. Quotes
 * inside a field are not unescaped.
 */
#include "StrParser.h"

#include <cstring>

namespace {

// Position of the first double quote at or after from that is directly followed by a comma.
size_t FindQuoteComma(std::string_view s, size_t from)
{
    const char* const data = s.data();
    const size_t length = s.size();
    // The search stops one short of the end, so data[at + 1] stays inside the text.
    while (from + 1 < length) {
        const void* hit = std::memchr(data + from, '"', length - from - 1);
        if (!hit)
            break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data);
        if (data[at + 1] == ',')
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

} // namespace

void ParseCSVFields(std::string_view s, std::vector<std::string_view>& fields)
{
    // The views point into s, so they last only as long as its bytes do.
    fields.clear();
    const size_t length = s.size();
    size_t p = 0;
    while (p < length) {
        const bool quoted = s[p] == '"';
        if (quoted)
            ++p;
        size_t size = length - p; // nothing ends the field: it runs to the end
        if (quoted) {
            // Only a quote followed by a comma closes the field, so lone quotes and commas inside
            // it are kept. In "a,b",c the field starts at 1, the closing quote is at 4, and the
            // size is 3.
            const size_t end = FindQuoteComma(s, p);
            if (end != std::string_view::npos)
                size = end - p;
            else if (p < length && s[length - 1] == '"')
                size = length - 1 - p;
        } else if (const void* comma = std::memchr(s.data() + p, ',', length - p)) {
            size = static_cast<size_t>(static_cast<const char*>(comma) - (s.data() + p));
        }
        fields.push_back(s.substr(p, size));
        // Steps over the closing quote or the comma. After a quoted field the comma is still ahead
        // and is skipped next.
        p += size + 1;
        if (quoted && p < length && s[p] == ',')
            ++p;
    }
}

std::vector<std::string> ParseCSVLine(const std::string& s)
{
    std::vector<std::string_view> views;
    ParseCSVFields(s, views);
    return std::vector<std::string>(views.begin(), views.end());
}

std::string ReplaceAll(const std::string& find, const std::string& replacement, const std::string& source)
{
    // An empty find would match at the same place for ever.
    if (find.empty() || source.empty())
        return source;
    size_t at = source.find(find);
    if (at == std::string::npos)
        return source;
    std::string output;
    output.reserve(source.size());
    size_t rest = 0;
    do {
        output.append(source, rest, at - rest).append(replacement);
        // The search goes on behind the match, so inserted text is not searched again: "aa" to "b"
        // turns "aaa" into "ba".
        rest = at + find.size();
        at = source.find(find, rest);
    } while (at != std::string::npos);
    output.append(source, rest);
    return output;
}

std::string AsciiUpperCase(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string AsciiLowerCase(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}
