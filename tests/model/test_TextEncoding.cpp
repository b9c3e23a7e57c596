// Lists that are not UTF-8 come from systems that wrote Windows-1252: their bytes map to
// characters and back exactly, and only a character that encoding lacks needs UTF-8.
#include "TextEncoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, Windows1252BytesComeBackByteForByte)
{
    // é, û and € in Windows-1252, and in UTF-8.
    EXPECT_EQ(Windows1252ToUtf8("caf\xE9 s\xFBr \x80"), "caf\xC3\xA9 s\xC3\xBBr \xE2\x82\xAC");
    std::string every;
    for (int b = 0; b < 256; ++b)
        every += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(Utf8ToWindows1252(Windows1252ToUtf8(every), back));
    EXPECT_EQ(back, every);
    // Characters Windows-1252 has no byte for.
    for (const char* text : { "\xE2\x86\x92", "\xC5\x82", "\xF0\x9F\x98\x80", "\xFF" })
        EXPECT_FALSE(Utf8ToWindows1252(text, back)) << text;
}

TEST(TextEncoding, AListIsWindows1252WhenOneOfItsTextsIsNotUtf8)
{
    struct TCase {
        const char* Name;
        std::string Subject;
        std::string Description;
        TListEncoding Encoding;
    };
    const TCase cases[] = {
        { "ASCII", "plain", "text\r\nand \x1A", TListEncoding::Utf8 },
        { "UTF-8", "caf\xC3\xA9", "\xE2\x82\xAC 5", TListEncoding::Utf8 },
        { "Windows-1252", "caf\xE9", "\x80 5", TListEncoding::Windows1252 },
        { "mixed", "caf\xC3\xA9", "\x80 5", TListEncoding::Windows1252 },
        { "an overlong form", "\xC0\xAF", "", TListEncoding::Windows1252 },
        { "a surrogate", "\xED\xA0\x80", "", TListEncoding::Windows1252 },
        { "cut short", "caf\xC3", "", TListEncoding::Windows1252 },
    };
    for (const TCase& c : cases) {
        TTodoList list;
        list.CreateItem("first", "");
        list.CreateItem(c.Subject, c.Description);
        EXPECT_EQ(EncodingOf(list), c.Encoding) << c.Name;
        EXPECT_EQ(IsUtf8(c.Subject + c.Description), c.Encoding == TListEncoding::Utf8) << c.Name;
    }
    TTodoList list;
    list.CreateItem("caf\xE9", "s\xFBr \x80");
    ConvertToUtf8(list);
    EXPECT_EQ(list.Item(0).Subject, "caf\xC3\xA9");
    EXPECT_EQ(list.Item(0).Description, "s\xC3\xBBr \xE2\x82\xAC");
}

// Items of a second file added to a list: where the two encodings differ, plain ASCII on either
// side keeps Windows-1252; otherwise the Windows-1252 side goes over to UTF-8 and the other
// keeps its bytes.
TEST(TextEncoding, ItemsAddedFromAnotherFileShareOneEncodingWithTheList)
{
    struct TCase {
        const char* Name;
        std::string Before;
        TListEncoding BeforeEncoding;
        std::string Added;
        TListEncoding Encoding;
        std::string BeforeAfter;
        std::string AddedAfter;
    };
    const TCase cases[] = {
        { "both UTF-8", "caf\xC3\xA9", TListEncoding::Utf8, "\xE2\x82\xAC", TListEncoding::Utf8,
            "caf\xC3\xA9", "\xE2\x82\xAC" },
        { "ASCII, then Windows-1252", "cafe", TListEncoding::Utf8, "\x80", TListEncoding::Windows1252, "cafe",
            "\x80" },
        { "Windows-1252, then ASCII", "\x80", TListEncoding::Windows1252, "cafe", TListEncoding::Windows1252,
            "\x80", "cafe" },
        { "UTF-8, then Windows-1252", "caf\xC3\xA9", TListEncoding::Utf8, "\x80", TListEncoding::Utf8,
            "caf\xC3\xA9", "\xE2\x82\xAC" },
        { "Windows-1252, then UTF-8", "caf\xE9", TListEncoding::Windows1252, "\xE2\x82\xAC",
            TListEncoding::Utf8, "caf\xC3\xA9", "\xE2\x82\xAC" },
    };
    for (const TCase& c : cases) {
        TTodoList list;
        list.CreateItem(c.Before, "");
        list.CreateItem("added", c.Added);
        EXPECT_EQ(EncodingAfterLoad(list, 1, c.BeforeEncoding), c.Encoding) << c.Name;
        EXPECT_EQ(list.Item(0).Subject, c.BeforeAfter) << c.Name;
        EXPECT_EQ(list.Item(1).Description, c.AddedAfter) << c.Name;
    }
}
