#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "startup/text_encoding.h"

namespace {

TEST(TextEncoding, Utf8AndWideGiveEachOtherBack) {
    // Latin, Cyrillic, kanji with a Shift-JIS trail byte 0x5C, a note beyond U+FFFF.
    const std::string utf8 = "J\xC3\xB6rg \xD0\x96\xD0\xB5 \xE8\xA1\xA8 \xF0\x9F\x8E\xB5";
    const std::wstring wide = L"J\u00F6rg \u0416\u0435 \u8868 \U0001F3B5";
    EXPECT_EQ(wide_from_utf8(utf8), wide);
    EXPECT_EQ(utf8_from_wide(wide), utf8);
    EXPECT_EQ(wide_from_utf8(""), L"");
    EXPECT_EQ(utf8_from_wide(L""), "");
}

// In Western European, the code page of the test programs.
TEST(TextEncoding, AnsiTextIsTheCodePagesWithOneQuestionMarkPerCharacterItLacks) {
    ASSERT_EQ(GetACP(), 1252u);
    EXPECT_EQ(wide_from_ansi("Caf\xE9 \x80"), L"Caf\u00E9 \u20AC");
    struct Case {
        const wchar_t* wide;
        std::string ansi;
    };
    const Case cases[] = {
        {L"Caf\u00E9 \u00DC", "Caf\xE9 \xDC"},
        {L"\u6F22\u5B57 Song \U0001F3B5", "?? Song ?"},  // one "?" for a pair
        {L"\u0100 \u221E", "? ?"},                       // no best fit: A macron is not A
        {L"\xD800 lone", "? lone"},
        {L"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ansi_from_wide(c.wide), c.ansi) << utf8_from_wide(c.wide);
    }
}

TEST(TextEncoding, TellsWellFormedUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"J\xC3\xB6rg \xE8\xA1\xA8 \xF0\x9F\x8E\xB5 \xF4\x8F\xBF\xBF", true},
        {std::string("A\0B", 3), true},
        {"Caf\xE9", false},                 // Latin-1
        {"\x95\x5C", false},                // Shift-JIS
        {"\xC3", false},                    // cut short
        {"\xE8\xA1", false},
        {"\x80", false},                    // a continuation alone
        {"\xC0\x80", false},                // overlong
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"\xC3\x28", false},                // a lead without its continuation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(TextEncoding, FindsUnpairedSurrogates) {
    EXPECT_FALSE(has_unpaired_surrogate(L""));
    EXPECT_FALSE(has_unpaired_surrogate(L"a \U0001F3B5 b"));
    EXPECT_TRUE(has_unpaired_surrogate(std::wstring(L"a\xD800")));
    EXPECT_TRUE(has_unpaired_surrogate(std::wstring(L"\xDC00" L"a")));
    EXPECT_TRUE(has_unpaired_surrogate(std::wstring(L"\xD800\xD800\xDC00")));
}

}  // namespace
