#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <windows.h>

#include <SDL_mixer.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/playlist.h"
#include "overlay/control_window.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_frame.h"
#include "overlay/playlist_menu.h"
#include "overlay/shown_names.h"
#include "player/audio_library.h"
#include "player/audio_test_support.h"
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
        library_changed();
        player.track_playing.store(NO_TRACK);
        create_overlay_context();
        test::prepare_frames();
    }
    void TearDown() override { ImGui::DestroyContext(); }

    static void show() { overlay_hidden.store(false); }

    // What the start-up does once: the names made from the playlist, and a
    // menu that has not been opened over them.
    static void library_changed() {
        make_shown_tracks();
        playlist_menu = {};
    }

    // Opens a menu of the bar by clicking on its name; gives the frame after.
    static const ImDrawData& open_menu(const std::string& name) {
        const auto label = test::find_on_screen(test::run_overlay_frame(), name);
        EXPECT_TRUE(label.has_value()) << name;
        if (label) {
            test::click_at(label->center());
        }
        return test::run_overlay_frame();
    }

    // A library of `count` tracks named "Track 00000" and on.
    static void make_library(int count) {
        playlist.tracks.clear();
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "\\Track %05d.mp3", i);
            playlist.tracks.push_back({playlist.folder + name, "ALL"});
        }
        library_changed();
    }

    // The list of tracks in the open Playlist menu.
    static const ImGuiWindow* track_list() {
        const ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
        if (menu) {
            for (const ImGuiWindow* child : menu->DC.ChildWindows) {
                if (child->Active) {
                    return child;
                }
            }
        }
        return nullptr;
    }

    // The rows drawn in the list, top to bottom; empty without a list.
    static std::vector<std::string> rows() {
        std::vector<std::string> texts;
        if (const ImGuiWindow* list = track_list()) {
            for (const test::ScreenText& line : test::screen_lines(*list->DrawList)) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }

    // The rows drawn over the mark's colour.
    static std::vector<std::string> marked_rows() {
        const ImGuiWindow* list = track_list();
        if (!list) {
            return {};
        }
        const ImU32 mark = ImGui::GetColorU32(ImGuiCol_Header);
        std::vector<std::string> marked;
        for (const test::ScreenText& line : test::screen_lines(*list->DrawList)) {
            const float middle = line.center().y;
            const ImVector<ImDrawVert>& vertices = list->DrawList->VtxBuffer;
            for (int i = 0; i + 2 < vertices.Size; ++i) {
                if (vertices[i].col == mark && vertices[i + 2].col == mark &&
                    vertices[i].pos.y < middle && vertices[i + 2].pos.y > middle) {
                    marked.push_back(line.text);
                    break;
                }
            }
        }
        return marked;
    }
};

TEST_F(ControlWindowTest, HiddenAtStartItDrawsNothingAndLeavesTheCursorToTheGame) {
    ImGui::GetIO().AddMousePosEvent(100, 100);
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
    library_changed();
    open_menu("Playlist");
    EXPECT_EQ(rows(), std::vector<std::string>{"Björk-Jóga"});  // blanks are drawn as nothing
}

TEST_F(ControlWindowTest, ThePlaylistMenuListsEveryTrackInScanOrderUnderAFilterField) {
    show();
    const ImDrawData& frame = open_menu("Playlist");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Zeta", "Alpha", "Album\\Song"}));
    const auto field = test::find_on_screen(frame, "Filter");
    ASSERT_TRUE(field);
    EXPECT_LT(field->max.y, track_list()->Pos.y);

    // A name is drawn whole: no "##" in it hides its end.
    playlist.tracks = {{playlist.folder + "\\C## Minor.mp3", "ALL"}};
    library_changed();
    test::run_overlay_frame();
    EXPECT_EQ(rows(), std::vector<std::string>{"C##Minor"});

    // An empty library: the menu opens, with nothing in it.
    playlist.tracks.clear();
    library_changed();
    test::run_overlay_frame();
    const ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Active);
    EXPECT_TRUE(test::screen_lines(*menu->DrawList).empty());
    EXPECT_EQ(track_list(), nullptr);
}

// Ten thousand tracks: the menu stays on the screen, only the rows in view
// are drawn, and the wheel and the scroll bar reach the end.
TEST_F(ControlWindowTest, ALongListDrawsTheRowsInViewAndScrollsToItsEnd) {
    make_library(10000);
    show();
    open_menu("Playlist");
    const ImGuiWindow* list = track_list();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown = rows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Track00000");
    EXPECT_LE(shown.size(), static_cast<std::size_t>(TRACK_LIST_ROWS + 2));
    EXPECT_LE(list->Pos.y + list->Size.y, ImGui::GetIO().DisplaySize.y);

    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(list->Pos.x + 20, list->Pos.y + list->Size.y / 2);
    io.AddMouseWheelEvent(0.0f, -2.0f);  // two notches down
    test::run_overlay_frame();
    test::run_overlay_frame();
    shown = rows();
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(shown.front(), "Track00003");
    EXPECT_LT(shown.front(), "Track00020");

    // The scroll bar's far end, then dragged on past it.
    const ImRect bar = ImGui::GetWindowScrollbarRect(const_cast<ImGuiWindow*>(list), ImGuiAxis_Y);
    const ImVec2 grab(bar.GetCenter().x, bar.Max.y - 5);  // the grab keeps 3 pixels off its ends
    io.AddMousePosEvent(grab.x, grab.y);
    io.AddMouseButtonEvent(0, true);
    test::run_overlay_frame();
    io.AddMousePosEvent(grab.x, grab.y + 100);
    test::run_overlay_frame();
    io.AddMouseButtonEvent(0, false);
    test::run_overlay_frame();
    test::run_overlay_frame();
    shown = rows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Track09999");
    EXPECT_LE(shown.size(), static_cast<std::size_t>(TRACK_LIST_ROWS + 2));
}

TEST_F(ControlWindowTest, TheListOpensScrolledToTheTrackPlayingAndMarksIt) {
    make_library(10000);
    show();
    for (const std::uint32_t playing : {7000u, 42u, 9999u}) {
        player.track_playing.store(playing);
        open_menu("Playlist");
        char name[16];
        std::snprintf(name, sizeof name, "Track%05u", playing);
        EXPECT_EQ(marked_rows(), std::vector<std::string>{name}) << playing;
        test::click_at(ImVec2(1000, 600));  // closes the menu
    }
    // Nothing plays: nothing marked, the list where it was left.
    player.track_playing.store(NO_TRACK);
    open_menu("Playlist");
    EXPECT_TRUE(marked_rows().empty());
    ASSERT_FALSE(rows().empty());
    EXPECT_GT(rows().front(), "Track09900");
}

TEST_F(ControlWindowTest, TheFilterNarrowsTheListAsThePlayerTypes) {
    playlist.tracks.clear();
    for (const char* file : {"Zeta.mp3", "\xC3\x84rger im Bus.mp3", "Mein \xC3\x84rger.ogg", "Alpha.wav"}) {
        playlist.tracks.push_back({playlist.folder + "\\" + file, "ALL"});
    }
    library_changed();
    show();
    const auto field = test::find_on_screen(open_menu("Playlist"), "Filter");
    ASSERT_TRUE(field);
    test::click_at(field->center());
    ImGui::GetIO().AddInputCharactersUTF8("äRG");
    test::run_overlay_frame();
    EXPECT_EQ(rows(), (std::vector<std::string>{"ÄrgerimBus", "MeinÄrger"}));
    ImGui::GetIO().AddInputCharactersUTF8("er i");
    test::run_overlay_frame();
    EXPECT_EQ(rows(), std::vector<std::string>{"ÄrgerimBus"});
    ImGui::GetIO().AddInputCharactersUTF8("x");
    test::run_overlay_frame();
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(test::find_on_screen(test::run_overlay_frame(), "äRGer ix"));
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
    const ImVec2 middle = slider->center();
    io.AddMousePosEvent(middle.x, middle.y);
    io.AddMouseButtonEvent(0, true);
    test::run_overlay_frame();  // a click in the middle: about half
    EXPECT_NE(player.volume.load(), 25);
    EXPECT_NEAR(player.volume.load(), 50, 10);

    io.AddMousePosEvent(middle.x + 200, middle.y);  // dragged past the right end
    test::run_overlay_frame();
    EXPECT_EQ(player.volume.load(), 100);

    io.AddMousePosEvent(middle.x - 200, middle.y);  // past the left end
    test::run_overlay_frame();
    EXPECT_EQ(player.volume.load(), 0);
    io.AddMouseButtonEvent(0, false);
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

// F11 that hides the window closes its menus: the next F11 shows the bar
// alone, whether or not frames ran while it was hidden (the toast's).
TEST_F(ControlWindowTest, AMenuLeftOpenIsClosedWhenTheWindowHides) {
    for (const bool frames_while_hidden : {false, true}) {
        toggle_overlay();
        ASSERT_TRUE(test::find_on_screen(open_menu("Actions"), "Skip"));
        toggle_overlay();
        if (frames_while_hidden) {
            test::run_overlay_frame();
        }
        toggle_overlay();
        const ImDrawData& shown = test::run_overlay_frame();
        EXPECT_TRUE(test::find_on_screen(shown, "Actions")) << frames_while_hidden;
        EXPECT_FALSE(test::find_on_screen(shown, "Skip")) << frames_while_hidden;
        toggle_overlay();
        test::run_overlay_frame();
    }
}

// The player itself, over tone files: a click on a row plays that track and
// marks it; Previous goes back to the track before; the order's choice is
// the player's.
TEST_F(ControlWindowTest, RowsPreviousAndTheOrderChoiceDriveThePlayer) {
    playlist.tracks.clear();
    std::filesystem::create_directories(game_folder.path / "Music");
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        const std::string file = playlist.folder + "\\" + name + ".wav";
        test::write_tone_wav(game_folder.path / "Music" / (std::string(name) + ".wav"), 30);
        playlist.tracks.push_back({file, "ALL"});
    }
    library_changed();
    start_player(nullptr);
    wait_for_audio_output();
    const auto now_playing_is = [](const std::string& name) {
        return test::wait_until([&] { return copy_now_playing() == name; }, 5000);
    };
    ASSERT_TRUE(test::wait_until([] { return copy_now_playing() != "N/A"; }, 5000));
    const std::string first = copy_now_playing();
    const std::string picked = first == "Beta" ? "Gamma" : "Beta";
    show();
    open_menu("Playlist");
    EXPECT_EQ(marked_rows(), std::vector<std::string>{first});
    const auto row = test::find_on_screen(test::run_overlay_frame(), picked);
    ASSERT_TRUE(row);
    test::click_at(row->center());
    ASSERT_TRUE(now_playing_is(picked));
    ImGui::GetIO().AddMousePosEvent(1000, 600);  // off the row: no hover colour
    test::run_overlay_frame();
    EXPECT_EQ(marked_rows(), std::vector<std::string>{picked});

    const ImDrawData& actions = open_menu("Actions");
    const auto previous = test::find_on_screen(actions, "Previous");
    const auto in_order = test::find_on_screen(actions, "In order");
    const auto shuffled = test::find_on_screen(actions, "Shuffle");
    ASSERT_TRUE(previous && in_order && shuffled);
    test::click_at(previous->center());
    EXPECT_TRUE(now_playing_is(first));
    EXPECT_TRUE(player.shuffle.load());
    test::click_at(in_order->center());
    EXPECT_FALSE(player.shuffle.load());
    test::click_at(shuffled->center());
    EXPECT_TRUE(player.shuffle.load());

    std::lock_guard transport(player.transport_lock);
    SuspendThread(player_thread);  // it never ends: frozen for the tear-down
    // Its file open, the folder could not be removed.
    BASS_StreamFree(player.stream_slots[0]);
    player.stream_slots[0] = 0;
}

TEST_F(ControlWindowTest, NoSettingsFileIsWritten) {
    show();
    open_menu("Actions");
    ImGui::DestroyContext();
    create_overlay_context();  // for TearDown
    EXPECT_TRUE(std::filesystem::is_empty(game_folder.path));
}

}  // namespace
