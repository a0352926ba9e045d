#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/playlist.h"
#include "overlay/control_window.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_frame.h"
#include "player/now_playing_text.h"
#include "player/player.h"
#include "player/track_order.h"
#include "startup/host_game.h"
#include "support/test_support.h"

namespace {

// The overlay's own context, made in a scratch working directory without
// fonts, over a playlist of three tracks that are never opened: the audio
// output is not started, so a track that is asked to play only names itself.
struct ControlWindowTest : ::testing::Test {
    test::TempFolder game_folder;
    test::CurrentDirectory in_game_folder{game_folder.path};

    void SetUp() override {
        game_id = UNIVERSAL_MODE;
        player.flow_state.store(NO_FLOW_STATE);
        playlist.name = "Music";
        playlist.folder = (game_folder.path / "Music").string();
        playlist.tracks.clear();
        for (const char* file : {"Zeta.mp3", "Alpha.ogg", "Album\\Song.wav"}) {
            playlist.tracks.push_back({playlist.folder + "\\" + file, "ALL"});
        }
        shuffle_order();
        create_overlay_context();
        test::prepare_frames();
    }
    void TearDown() override { ImGui::DestroyContext(); }

    static void show() { overlay_hidden.store(false); }

    // Opens a menu of the bar by clicking on its name; gives the frame after.
    static const ImDrawData& open_menu(const std::string& name) {
        const auto label = test::find_on_screen(test::run_overlay_frame(), name);
        EXPECT_TRUE(label.has_value()) << name;
        if (label) {
            test::click_at(label->center());
        }
        return test::run_overlay_frame();
    }
};

TEST_F(ControlWindowTest, HiddenAtStartItDrawsNothingAndLeavesTheCursorToTheGame) {
    ImGui::GetIO().MousePos = ImVec2(100, 100);
    const ImDrawData& frame = test::run_overlay_frame();
    EXPECT_EQ(frame.TotalVtxCount, 0);
    EXPECT_FALSE(ImGui::GetIO().MouseDrawCursor);
    EXPECT_EQ(ImGui::FindWindowByName("ZYN"), nullptr);
    EXPECT_EQ(ImGui::FindWindowByName("##MainMenuBar"), nullptr);
}

TEST_F(ControlWindowTest, ShownItPinsTheWindowTopLeftUnderTheMenuBar) {
    show();
    const ImDrawData& frame = test::run_overlay_frame();
    EXPECT_TRUE(ImGui::GetIO().MouseDrawCursor);

    const ImGuiWindow* window = ImGui::FindWindowByName("ZYN");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Active);
    EXPECT_EQ(window->Flags, 0x20A6);
    EXPECT_EQ(window->Pos.x, 0.0f);
    EXPECT_EQ(window->Pos.y, 0.0f);
    const ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Active);

    // Left to right along the top edge, before a track has started.
    const auto actions = test::find_on_screen(frame, "Actions");
    const auto tracks = test::find_on_screen(frame, "Playlist");
    const auto listening = test::find_on_screen(frame, "Listening: N/A on Music");
    ASSERT_TRUE(actions && tracks && listening);
    EXPECT_LT(actions->max.x, tracks->min.x);
    EXPECT_LT(tracks->max.x, listening->min.x);
    EXPECT_LT(listening->max.y, 30.0f);

    // Pinned: put back at the corner in every frame.
    ImGui::SetWindowPos("ZYN", ImVec2(200, 150));
    test::run_overlay_frame();
    EXPECT_EQ(window->Pos.x, 0.0f);
    EXPECT_EQ(window->Pos.y, 0.0f);

    // Hidden again, the next frame draws nothing.
    overlay_hidden.store(true);
    EXPECT_EQ(test::run_overlay_frame().TotalVtxCount, 0);
    EXPECT_FALSE(ImGui::GetIO().MouseDrawCursor);
}

TEST_F(ControlWindowTest, TheListeningLineShowsNamesAsTheyAre) {
    show();
    for (const std::string name : {"100% Hits %d %s %n", "Album\\Song"}) {
        {
            std::lock_guard text(player.text_lock);
            player.now_playing = name;
        }
        playlist.name = "Mix %s";
        EXPECT_TRUE(test::find_on_screen(test::run_overlay_frame(),
                                         "Listening: " + name + " on Mix %s"))
            << name;
    }
}

// Names are UTF-8, whatever the ANSI code page.
TEST_F(ControlWindowTest, NamesAreShownInTheirOwnLetters) {
    show();
    {
        std::lock_guard text(player.text_lock);
        player.now_playing = "Sigur R\xC3\xB3s - Hopp\xC3\xADpolla";
    }
    playlist.name = "M\xC3\xBAsica";
    EXPECT_TRUE(test::find_on_screen(test::run_overlay_frame(),
                                     "Listening: Sigur Rós - Hoppípolla on Música"));

    playlist.folder = "C:\\M\xC3\xBAsica";
    playlist.tracks = {{"C:\\M\xC3\xBAsica\\Bj\xC3\xB6rk - J\xC3\xB3ga.flac", "ALL"}};
    open_menu("Playlist");
    const ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
    ASSERT_NE(menu, nullptr);
    const auto lines = test::screen_lines(*menu->DrawList);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Björk-Jóga");  // blanks are drawn as nothing
}

TEST_F(ControlWindowTest, ThePlaylistMenuListsEveryTrackInScanOrder) {
    show();
    open_menu("Playlist");
    const ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> lines;
    for (const test::ScreenText& line : test::screen_lines(*menu->DrawList)) {
        lines.push_back(line.text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Zeta", "Alpha", "Album\\Song"}));

    playlist.tracks.clear();
    test::run_overlay_frame();
    EXPECT_TRUE(menu->Active);
    EXPECT_TRUE(test::screen_lines(*menu->DrawList).empty());
}

// The window only tells the player: the player thread, not running here,
// hands the volume to the output and starts the next track.
TEST_F(ControlWindowTest, TheSliderSetsThePlayersVolumeAsItMoves) {
    show();
    const ImDrawData& menu = open_menu("Actions");
    ASSERT_TRUE(test::find_on_screen(menu, "Audio Controls"));
    const auto label = test::find_on_screen(menu, "Volume:");
    // The slider shows its value in its middle, right of its label.
    const auto slider = test::find_on_screen(menu, "25");
    ASSERT_TRUE(label && slider);
    EXPECT_GT(slider->min.x, label->max.x);
    EXPECT_EQ(player.volume.load(), 25);

    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = slider->center();
    io.MouseDown[0] = true;
    test::run_overlay_frame();  // a click in the middle: about half
    EXPECT_NE(player.volume.load(), 25);
    EXPECT_NEAR(player.volume.load(), 50, 10);

    io.MousePos.x += 200;  // dragged past the right end
    test::run_overlay_frame();
    EXPECT_EQ(player.volume.load(), 100);

    io.MousePos.x -= 400;  // past the left end
    test::run_overlay_frame();
    EXPECT_EQ(player.volume.load(), 0);
    io.MouseDown[0] = false;
    test::run_overlay_frame();
}

TEST_F(ControlWindowTest, SkipAsksThePlayerForTheNextTrackOncePerClick) {
    {
        std::lock_guard text(player.text_lock);
        player.now_playing = "Playing Before";
    }
    show();
    const std::uint32_t asked = player.skips_asked.load();
    const auto skip = test::find_on_screen(open_menu("Actions"), "Skip");
    ASSERT_TRUE(skip);
    test::click_at(skip->center());
    EXPECT_EQ(player.skips_asked.load(), asked + 1);
    test::run_overlay_frame();
    EXPECT_EQ(player.skips_asked.load(), asked + 1);
    EXPECT_TRUE(
        test::find_on_screen(test::run_overlay_frame(), "Listening: Playing Before on Music"));
}

TEST_F(ControlWindowTest, NoSettingsFileIsWritten) {
    show();
    open_menu("Actions");
    ImGui::DestroyContext();
    create_overlay_context();  // for TearDown
    EXPECT_TRUE(std::filesystem::is_empty(game_folder.path));
}

}  // namespace
