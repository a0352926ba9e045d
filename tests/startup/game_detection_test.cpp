#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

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
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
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

}  // namespace
