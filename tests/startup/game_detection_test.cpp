/*
 * Runs detect_game in temporary folders holding chosen names and compares game_id and the text
 * sent to std::cout with what each case expects. A separate test hooks the C runtime's stat so
 * that it fails, and checks the exception that comes out. Both switch the current directory first,
 * since the names are looked up relative to it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "hook/hook_table.h"
#include "startup/host_game.h"
#include "startup/startup.h"
#include "support/test_support.h"

namespace {

struct DetectionCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    GameId expected;
    const char* log;
};

// GoogleTest picks this up by argument-dependent lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const DetectionCase& c, std::ostream* out) { *out << c.name; }

class GameDetection : public testing::TestWithParam<DetectionCase> {};

TEST_P(GameDetection, FindsTheFirstKnownNameInTheCurrentDirectory) {
    const DetectionCase& c = GetParam();
    test::TempFolder folder;
    for (const auto& file : c.files) {
        test::write_file(folder.path / file, "MZ");
    }
    for (const auto& sub : c.folders) {
        std::filesystem::create_directory(folder.path / sub);
    }
    test::CurrentDirectory cwd(folder.path);
    std::ostringstream out;
    // std::cout outlives out, so its own buffer has to be back in place before out is destroyed.
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
    // 42 is no case's expected id, so a detect_game that left game_id untouched would fail even
    // where -1 is expected.
    game_id = 42;
    detect_game();
    std::cout.rdbuf(previous);

    EXPECT_EQ(game_id, c.expected);
    EXPECT_EQ(out.str(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameDetection,
    testing::Values(
        DetectionCase{"Game0", {"SPEED.exe"}, {}, 0, "[ INFO ] Game = 0\n"},
        DetectionCase{"Game2", {"NFSC.exe"}, {}, 2, "[ INFO ] Game = 2\n"},
        DetectionCase{"TableOrderWins", {"NFSC.exe", "SPEED2.exe"}, {}, 1, "[ INFO ] Game = 1\n"},
        DetectionCase{"AllThree", {"NFSC.exe", "SPEED2.exe", "SPEED.exe"}, {}, 0,
                      "[ INFO ] Game = 0\n"},
        DetectionCase{"FolderCounts", {}, {"SPEED.exe"}, 0, "[ INFO ] Game = 0\n"},
        DetectionCase{"NameLettersDoNotMatter", {"speed2.EXE"}, {}, 1, "[ INFO ] Game = 1\n"},
        DetectionCase{"OtherNamesDoNot", {"SPEED3.exe", "NFSC.exe.bak", "game.exe"}, {}, -1,
                      "[ INFO ] No game found! Switching to universal mode.\n"},
        DetectionCase{"Empty", {}, {}, -1,
                      "[ INFO ] No game found! Switching to universal mode.\n"}),
    [](const testing::TestParamInfo<DetectionCase>& info) { return info.param.name; });

// The C runtime's stat, through which the standard library asks whether a
// path exists, answering as for a folder the process may not look into.
int __cdecl denied_stat(const wchar_t*, void*) {
    errno = EACCES;
    return -1;
}

TEST(GameDetectionFailure, AFailedExistenceQueryRaisesExistsWithThePath) {
    test::TempFolder folder;
    test::write_file(folder.path / "SPEED.exe", "MZ");
    test::CurrentDirectory cwd(folder.path);
    void* stat = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_wstat64"));
    ASSERT_NE(stat, nullptr);
    hook_engine_init();
    ASSERT_EQ(hook_create(stat, reinterpret_cast<void*>(denied_stat), nullptr), hook_ok);
    ASSERT_EQ(hook_enable(stat), hook_ok);
    std::string what;
    std::filesystem::path path;
    std::error_code code;
    // The error's parts are copied out so that the hook is disabled before they are checked; left
    // on, it would make later path queries in this process fail with EACCES too.
    try {
        detect_game();
    } catch (const std::filesystem::filesystem_error& error) {
        what = error.what();
        path = error.path1();
        code = error.code();
    }
    ASSERT_EQ(hook_disable(stat), hook_ok);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(what.rfind("filesystem error: exists: ", 0), 0u) << what;
    EXPECT_EQ(path, "SPEED.exe");
    EXPECT_EQ(code, std::errc::permission_denied);
}

}  // namespace
