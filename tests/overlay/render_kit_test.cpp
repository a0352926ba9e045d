// The render-API kit in fresh processes: which API it finds among the loaded
// modules, the size of the method table it reads, and a frame method hooked
// through it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

std::string probe(const std::string& arguments) {
    test::TempFolder folder;
    auto output = folder.path / "out.txt";
    std::string command =
        "\"" ZYN_RENDER_KIT_PROBE "\" \"" + output.string() + "\" " + arguments;
    test::ProgramResult run = test::run_program(command, folder.path, 120000);
    EXPECT_FALSE(run.timed_out) << arguments;
    return test::read_file(output);
}

TEST(RenderKit, DetectsTheFirstLoadedApiInItsOrderAndReadsItsTable) {
    struct Case {
        const char* modules;
        const char* expected;  // status, api, table size
    } cases[] = {
        {"d3d9.dll", "0 1 119\n"},
        {"d3d10.dll dxgi.dll", "0 2 117\n"},
        {"d3d11.dll", "0 3 206\n"},
        {"opengl32.dll", "0 5 337\n"},
        {"d3d8.dll", "0 8 97\n"},
        {"ddraw.dll", "0 9 223\n"},
        {"ddraw.dll d3d8.dll", "0 8 97\n"},
        {"opengl32.dll ddraw.dll", "0 9 223\n"},
        {"opengl32.dll d3d11.dll d3d9.dll", "0 1 119\n"},
        {"opengl32.dll d3d11.dll", "0 3 206\n"},
        {"d3d12.dll opengl32.dll", "-2 0 0\n"},
        {"", "-3 0 0\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe(c.modules), c.expected) << c.modules;
    }
}

// A game with several render libraries loaded gets each one's table; in
// DirectDraw's, both Direct3D 7 devices' and the older devices' methods.
TEST(RenderKit, DetectsEachLoadedApiOnItsOwn) {
    EXPECT_EQ(probe("each d3d9.dll opengl32.dll d3d11.dll"), "1:119 3:206 5:337 \n");
    EXPECT_EQ(probe("each opengl32.dll"), "5:337 \n");
    // Wine's modules load opengl32.dll for their drawing.
    EXPECT_THAT(probe("each ddraw.dll d3d8.dll"), testing::EndsWith(" 8:97 9:223 \n"));
}

TEST(RenderKit, BindsEndSceneSoThatTheGamesFramesPassThroughTheDetour) {
    EXPECT_EQ(probe("bind d3d9.dll"), "0 1 119 0 1 0x0\n");
}

}  // namespace
