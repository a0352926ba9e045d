// The real plug-in, loaded into a fresh process, creates its configuration
// file beside itself and lists the music folder there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(PluginConfiguration, StartupCreatesTheFileBesideThePlugin) {
    test::TempFolder plugin_folder;
    fs::copy_file(ZYN_PLUGIN_FILE, plugin_folder.path / "zyn.x86.asi");
    fs::create_directories(plugin_folder.path / "Music" / "Live");
    test::write_file(plugin_folder.path / "Music" / "Live" / "b.ogg", "");
    test::TempFolder game;  // the current directory: not where the file goes
    test::TempFolder out;
    std::string command = "\"" ZYN_PROBE_FILE "\" \"" + (plugin_folder.path / "zyn.x86.asi").string() +
                          "\" \"" + (out.path / "report.txt").string() + "\"";

    test::ProgramResult run = test::run_program(command, game.path);

    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timed_out);
    EXPECT_NE(test::read_file(out.path / "report.txt").find("startup_exit=0\n"), std::string::npos);
    EXPECT_EQ(test::read_file(plugin_folder.path / "zyn.x86.ini"),
              "[core]\nplaylist = \"Music\"\n\n[trax]\nLive\\b.ogg = \"ALL\"\n");
    EXPECT_FALSE(fs::exists(game.path / "zyn.x86.ini"));
}

}  // namespace
