// Loads the real plug-in into a fresh Wine process (plugin_probe) and reads
// back what its start-up thread did.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

struct ProbeReport {
    test::ProgramResult run;
    std::string text;
};

// Runs `program` with `folder` as its current directory. The report lies in a temporary folder of
// its own, so the game folder gains no file, and it must be read before that folder goes out of
// scope. ZYN_PLUGIN_FILE has to be a string literal, because it is joined to its neighbours.
ProbeReport run_probe(const std::filesystem::path& program, const std::filesystem::path& folder) {
    test::TempFolder out;
    auto report = out.path / "report.txt";
    std::string command =
        "\"" + program.string() + "\" \"" ZYN_PLUGIN_FILE "\" \"" + report.string() + "\"";
    ProbeReport result;
    result.run = test::run_program(command, folder);
    result.text = test::read_file(report);
    return result;
}

// Two game files are present, yet exactly one "Game" line is expected. The whole report is
// compared, so a second new thread or an extra console line fails the case too.
TEST(PluginLoad, StartupDetectsTheGameLogsToTheHiddenConsoleAndEnds) {
    test::TempFolder game;
    test::write_file(game.path / "SPEED2.exe", "MZ");
    test::write_file(game.path / "NFSC.exe", "MZ");

    ProbeReport probe = run_probe(ZYN_PROBE_FILE, game.path);

    ASSERT_TRUE(probe.run.started);
    ASSERT_FALSE(probe.run.timed_out);
    EXPECT_EQ(probe.text,
              "loaded=1\n"
              "startup_exit=0\n"
              "console_title=ZYN Debug Console\n"
              "console_visible=0\n"
              "console: [ INFO ] Game = 1\n");
}

TEST(PluginLoad, TheProcessNameDoesNotCountOnlyTheCurrentDirectory) {
    // The probe itself runs as NFSC.exe, from a folder of its own.
    test::TempFolder bin;
    std::filesystem::copy_file(ZYN_PROBE_FILE, bin.path / "NFSC.exe");
    test::TempFolder game;

    // The current directory is the empty game folder, so NFSC.exe exists only as the running
    // program.
    ProbeReport probe = run_probe(bin.path / "NFSC.exe", game.path);

    ASSERT_FALSE(probe.run.timed_out);
    EXPECT_NE(probe.text.find("startup_exit=0\n"), std::string::npos) << probe.text;
    EXPECT_NE(probe.text.find("console: [ INFO ] No game found! Switching to universal mode.\n"),
              std::string::npos)
        << probe.text;
}

}  // namespace
