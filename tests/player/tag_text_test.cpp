/*
 * Passes raw tag bytes to tag_text and compares the result with the exact UTF-8 expected. A table
 * covers decoding, blanks, hidden marks and the length bound. A second test repeats the cut with
 * longer characters, where counting bytes would give another length.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "player/tag_text.h"

namespace {

struct TagCase {
    const char* what;
    std::string tag;
    std::string text;
};

// In Western European, the code page of the test programs.
TEST(TagText, CleansAndBoundsTagsIntoUtf8) {
    // The lone bytes E9 and 80 in the table turn into the expected UTF-8 only under this code
    // page, so stop here under another.
    ASSERT_EQ(GetACP(), 1252u);
    const std::string long_title(10000, 'x');
    // The hidden marks literal is split because a hex escape would swallow the B or C after it as
    // another digit. The NUL case passes its length, or the string would end at A.
    const TagCase cases[] = {
        {"plain", "Song", "Song"},
        {"UTF-8", "Caf\xC3\xA9 \xC3\x9C", "Caf\xC3\xA9 \xC3\x9C"},
        {"beyond the code page", "\xE6\xBC\xA2\xE5\xAD\x97 Song \xF0\x9F\x8E\xB5",
         "\xE6\xBC\xA2\xE5\xAD\x97 Song \xF0\x9F\x8E\xB5"},
        {"not UTF-8: the code page's own", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"controls and blanks", "\t A\r\n\x01  B\x7F \xC2\x85 ", "A B"},
        {"hidden marks", "A\xE2\x80\xAE" "B\xE2\x80\x8B" "C\xEF\xBB\xBF", "ABC"},
        {"only blanks", " \t\r\n ", ""},
        {"empty", "", ""},
        {"a NUL inside", std::string("A\0B", 3), "A B"},
        {"cut at the bound", long_title, std::string(MAX_TAG_CHARACTERS, 'x')},
        {"cut before a blank", std::string(MAX_TAG_CHARACTERS, 'x') + " y",
         std::string(MAX_TAG_CHARACTERS, 'x')},
    };
    for (const TagCase& c : cases) {
        EXPECT_EQ(tag_text(c.tag), c.text) << c.what;
    }
}

// A bound in characters, not bytes: a cut never leaves half a character.
TEST(TagText, CutsWholeCharacters) {
    std::string tag;
    for (std::size_t i = 0; i < MAX_TAG_CHARACTERS + 10; ++i) {
        tag += "\xC3\xA9";  // two bytes, one character
    }
    std::string kept;
    for (std::size_t i = 0; i < MAX_TAG_CHARACTERS; ++i) {
        kept += "\xC3\xA9";
    }
    EXPECT_EQ(tag_text(tag), kept);
    std::string symbols;
    std::string kept_symbols;
    for (std::size_t i = 0; i < 2 * MAX_TAG_CHARACTERS; ++i) {
        symbols += "\xF0\x9F\x8E\xB5";  // beyond U+FFFF: four bytes, a pair in UTF-16
        // A pair counts as one character: a bound in UTF-16 units would keep only half as many
        // symbols.
        if (i < MAX_TAG_CHARACTERS) {
            kept_symbols += "\xF0\x9F\x8E\xB5";
        }
    }
    EXPECT_EQ(tag_text(symbols), kept_symbols);
}

}  // namespace
