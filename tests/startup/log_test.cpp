#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "startup/log.h"

namespace {

// Captures what log_info writes to the standard output stream.
struct CapturedStdout {
    CapturedStdout() : previous(std::cout.rdbuf(text.rdbuf())) {}
    ~CapturedStdout() { std::cout.rdbuf(previous); }
    std::ostringstream text;
    std::streambuf* previous;
};

TEST(LogInfo, WritesOneLineWithTheInfoLevel) {
    CapturedStdout out;
    log_info("Game = 1");
    log_info("");
    EXPECT_EQ(out.text.str(), "[ INFO ] Game = 1\n[ INFO ] \n");
}

TEST(LogInfo, WritesTheWholeMessageByLengthEvenPastAZeroByte) {
    CapturedStdout out;
    log_info(std::string("a\0b", 3));
    EXPECT_EQ(out.text.str(), std::string("[ INFO ] a\0b\n", 13));
}

TEST(FormatMessage, FormatsLikePrintf) {
    EXPECT_EQ(format_message("Game = %i", 2), "Game = 2");
    EXPECT_EQ(format_message("%s = ALL\n", "Live\\b.ogg"), "Live\\b.ogg = ALL\n");
    EXPECT_EQ(format_message("no placeholders"), "no placeholders");
}

TEST(FormatMessage, KeepsUpTo511CharactersAndCutsLongerResults) {
    const std::string exact(511, 'x');
    EXPECT_EQ(format_message("%s", exact.c_str()), exact);
    const std::string longer(2000, 'y');
    EXPECT_EQ(format_message("Listening: %s on %s", longer.c_str(), "Music"),
              "Listening: " + std::string(500, 'y'));
}

// A cut never leaves part of a UTF-8 character, which would show broken.
TEST(FormatMessage, CutsLongUtf8TextBetweenCharacters) {
    struct Case {
        std::size_t ascii;     // before the character
        const char* character;
        std::size_t kept;      // bytes of the result
    };
    const Case cases[] = {
        {509, "\xC3\xA9", 511},          // e acute fits whole
        {510, "\xC3\xA9", 510},          // one of its two bytes would
        {509, "\xE6\xBC\xA2", 509},      // two of kanji kan's three
        {508, "\xF0\x9F\x8E\xB5", 508},  // three of a note's four
        {507, "\xF0\x9F\x8E\xB5", 511},  // all four
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.ascii, 'x') + c.character + "\xC3\xA9 more";
        const std::string result = format_message("%s", text.c_str());
        EXPECT_EQ(result, text.substr(0, c.kept)) << c.ascii << " then " << c.character;
    }
}

}  // namespace
