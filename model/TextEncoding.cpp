/*
 * Tells whether a list's texts are UTF-8 or Windows-1252 and converts between the two. NextUtf8 is
 * the strict decoder behind both IsUtf8 and Utf8ToWindows1252, while kHigh serves both directions
 * of the conversion. EncodingAfterLoad joins these steps when items from a file are added to a
 * list, and it may rewrite either part of that list in place.
 */
#include "TextEncoding.h"

#include <cstdint>

namespace {

// The characters of the bytes 0x80 to 0x9F; the rest are the Latin-1 characters of their number.
constexpr char32_t kHigh[32] = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };

// Writes at most three bytes, which is enough for characters below 0x10000; the table and Latin-1
// stay under that. The euro sign 0x20AC becomes E2 82 AC.
void PutUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character at at, and moves at behind it; false when the bytes there are not UTF-8.
bool NextUtf8(std::string_view bytes, size_t& at, char32_t& c)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    // The caller must make sure that at lies inside the bytes.
    const uint8_t first = byte(at);
    size_t length = 0;
    if (first < 0x80) {
        c = first;
        ++at;
        return true;
    }
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, c = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, c = first & 0x07;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read. On
    // every failure at stays where it was.
    if (at + length > bytes.size())
        return false;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and characters beyond Unicode are not UTF-8.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))
        || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    at += length;
    return true;
}

} // namespace

bool IsUtf8(std::string_view bytes)
{
    char32_t c = 0;
    for (size_t at = 0; at < bytes.size();)
        if (!NextUtf8(bytes, at, c))
            return false;
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<uint8_t>(b);
        PutUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte);
    }
    return out;
}

bool Utf8ToWindows1252(std::string_view utf8, std::string& bytes)
{
    // After a false result, bytes holds just the part converted so far.
    bytes.clear();
    bytes.reserve(utf8.size());
    char32_t c = 0;
    for (size_t at = 0; at < utf8.size();) {
        if (!NextUtf8(utf8, at, c))
            return false;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += static_cast<char>(c);
            continue;
        }
        size_t high = 0;
        // The index in the table gives the byte: 0x20AC is found at 0 and becomes 0x80, 0x0178 at
        // 31 and becomes 0x9F.
        while (high < 32 && kHigh[high] != c)
            ++high;
        if (high == 32)
            return false;
        bytes += static_cast<char>(0x80 + high);
    }
    return true;
}

// One text that is not UTF-8 decides for the whole range. An empty or plain ASCII range counts as
// UTF-8.
TListEncoding EncodingOf(const TTodoList& list, int32_t from)
{
    for (int32_t p = from; p < list.Count(); ++p)
        if (!IsUtf8(list.Item(p).Subject) || !IsUtf8(list.Item(p).Description))
            return TListEncoding::Windows1252;
    return TListEncoding::Utf8;
}

// Run this once per item: a second pass would take the UTF-8 bytes for Windows-1252 and encode
// them again.
void ConvertToUtf8(TTodoList& list, int32_t from, int32_t to)
{
    for (int32_t p = from; p < (to < 0 ? list.Count() : to); ++p) {
        TTodoItem& item = list.Item(p);
        item.Subject = Windows1252ToUtf8(item.Subject);
        item.Description = Windows1252ToUtf8(item.Description);
    }
}

namespace {

bool IsAscii(const TTodoList& list, int32_t from, int32_t to)
{
    for (int32_t p = from; p < to; ++p)
        for (const std::string* text : { &list.Item(p).Subject, &list.Item(p).Description })
            for (const char c : *text)
                if (static_cast<unsigned char>(c) >= 0x80)
                    return false;
    return true;
}

} // namespace

TListEncoding EncodingAfterLoad(TTodoList& list, int32_t from, TListEncoding before)
{
    const TListEncoding added = EncodingOf(list, from);
    // With nothing before the new items, the earlier encoding has no say.
    if (from == 0 || added == before)
        return added;
    // The differing part is plain ASCII here, so the list can be Windows-1252 without changing a
    // byte.
    if ((before == TListEncoding::Windows1252 && IsAscii(list, from, list.Count()))
        || (added == TListEncoding::Windows1252 && IsAscii(list, 0, from)))
        return TListEncoding::Windows1252;
    // Both parts hold other characters, so only the Windows-1252 one is converted: the items
    // before from, or those starting at it.
    if (before == TListEncoding::Windows1252)
        ConvertToUtf8(list, 0, from);
    else
        ConvertToUtf8(list, from);
    return TListEncoding::Utf8;
}
