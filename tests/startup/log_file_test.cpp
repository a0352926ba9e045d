/*
 * Drives the start-up log against real files in a temporary folder and compares the bytes left on
 * disk. The log is one state shared by the whole process: a case opens it, sends lines, closes it,
 * and only then reads the file back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "startup/log.h"
#include "startup/log_file.h"
#include "support/test_support.h"

namespace {

std::string log_path(const test::TempFolder& folder) { return (folder.path / "zyn.x86.log").string(); }

// Each case starts without a file and without the lines other cases logged.
struct LogFile : ::testing::Test {
    void SetUp() override { close_log_file(); }
};

TEST_F(LogFile, TheHeaderComesFirstThenEveryLineInOrderAndAStartRewritesIt) {
    test::TempFolder folder;
    test::write_file(log_path(folder), "the last session's lines\n");
    log_info("Game = 1");  // before the file opens: kept
    ASSERT_TRUE(open_log_file(log_path(folder), "[ INFO ] ZYN 1.2.3, game 1\n"));
    log_note("Render API: Direct3D 9, hooked");
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "a".
    log_info(std::string("a\0b", 3));
    close_log_file();
    // 98 is the sum of the four lines with their line ends: 27 + 18 + 40 + 13.
    EXPECT_EQ(test::read_file(log_path(folder)),
              std::string("[ INFO ] ZYN 1.2.3, game 1\n[ INFO ] Game = 1\n"
                          "[ INFO ] Render API: Direct3D 9, hooked\n[ INFO ] a\0b\n",
                          98));
}

TEST_F(LogFile, StopsAtOneMegabyteWithALineThatSaysSo) {
    test::TempFolder folder;
    ASSERT_TRUE(open_log_file(log_path(folder), "header\n"));
    const std::string line(1000, 'x');
    // Each line takes 9 + 1000 + 1 = 1010 bytes, so 1100 of them come to 1,111,000, more than the
    // file may hold.
    for (int i = 0; i < 1100; ++i) {
        log_note(line);
    }
    close_log_file();
    const std::string text = test::read_file(log_path(folder));
    EXPECT_LE(text.size(), LOG_FILE_LIMIT);
    // The closing line has 59 bytes. With one refused line of 1010 that makes 1069, so a gap of
    // 1100 or more means the log stopped too early.
    EXPECT_GT(text.size(), LOG_FILE_LIMIT - 1100);
    const std::string last = "[ INFO ] The log is full (1 MB): later lines are left out.\n";
    // Needed before the subtraction below, which would wrap around for a shorter text.
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(LogFile, ALogThatCannotBeWrittenChangesNothingAndLinesAreDropped) {
    // A read-only file does not stop root under Wine; a folder in the way does.
    test::TempFolder folder;
    std::filesystem::create_directory(log_path(folder));
    EXPECT_FALSE(open_log_file(log_path(folder), "header\n"));
    log_note("dropped");
    close_log_file();
    EXPECT_TRUE(std::filesystem::is_directory(log_path(folder)));
    EXPECT_TRUE(std::filesystem::is_empty(log_path(folder)));
}

}  // namespace
