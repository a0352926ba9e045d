#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <windows.h>
#include <dbt.h>

#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/playlist.h"
#include "overlay/control_window.h"
#include "overlay/game_pad.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_frame.h"
#include "overlay/overlay_lock.h"
#include "overlay/playlist_menu.h"
#include "overlay/shown_names.h"
#include "overlay/stand_in_pad.h"
#include "player/player.h"
#include "player/track_order.h"
#include "startup/host_game.h"
#include "support/test_support.h"

namespace {

constexpr WORD CHORD = XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB;
constexpr WORD UP = XINPUT_GAMEPAD_DPAD_UP;
constexpr WORD DOWN = XINPUT_GAMEPAD_DPAD_DOWN;
constexpr WORD LEFT = XINPUT_GAMEPAD_DPAD_LEFT;
constexpr WORD RIGHT = XINPUT_GAMEPAD_DPAD_RIGHT;
constexpr WORD A = XINPUT_GAMEPAD_A;
constexpr WORD B = XINPUT_GAMEPAD_B;
constexpr WORD Y = XINPUT_GAMEPAD_Y;
constexpr WORD LB = XINPUT_GAMEPAD_LEFT_SHOULDER;
constexpr WORD RB = XINPUT_GAMEPAD_RIGHT_SHOULDER;
// The pad's cursor, as the control window draws it.
constexpr ImU32 CURSOR_COLOUR = IM_COL32(255, 204, 51, 255);

// The overlay's own context over a playlist of three tracks, with the
// stand-in pad as the game's XInput and a game window of its own.
struct GamePadTest : ::testing::Test {
    test::TempFolder game_folder;
    test::CurrentDirectory in_game_folder{game_folder.path};
    StandInPad pad;

    void SetUp() override {
        game_id = UNIVERSAL_MODE;
        core_settings = CoreSettings{};
        playlist.name = "Music";
        playlist.folder = (game_folder.path / "Music").string();
        playlist.tracks.clear();
        for (const char* file : {"Zeta.mp3", "Alpha.ogg", "Album\\Song.wav"}) {
            playlist.tracks.push_back({playlist.folder + "\\" + file, "ALL"});
        }
        shuffle_order();
        make_shown_tracks();
        playlist_menu = {};
        player.track_playing.store(NO_TRACK);
        game_window = CreateWindowExA(0, "STATIC", "Game", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                      nullptr, nullptr, nullptr, nullptr);
        install_input_hook();
        create_overlay_context();
        test::prepare_frames();
        overlay_ready = true;
    }
    void TearDown() override {
        ImGui::DestroyContext();
        DestroyWindow(game_window);
    }

    // One frame of the game: the pad read, then the overlay's frame where
    // the window shows.
    static const ImDrawData* frame() {
        poll_game_pad();
        return overlay_hidden.load() ? nullptr : &test::run_overlay_frame();
    }

    // Until the pads are found: they are looked for on a thread of the pool.
    static void wait_until_found() {
        for (int i = 0; i < 10000 && !pad_connected(); ++i) {
            poll_game_pad();
            Sleep(1);
        }
        ASSERT_TRUE(pad_connected());
    }

    void plug_in() {
        pad.hold(0, 0);
        wait_until_found();
    }

    // Buttons pressed for two frames and released for two.
    void press(WORD buttons) {
        pad.hold(0, buttons);
        frame();
        frame();
        pad.hold(0, 0);
        frame();
        frame();
    }

    void press_all(const std::vector<WORD>& presses) {
        for (const WORD buttons : presses) {
            press(buttons);
        }
    }
};

// The text inside the pad's cursor, in the window it is drawn in, as the
// player reads it; nothing where no cursor is drawn.
std::optional<std::string> text_under_cursor(const ImDrawData& frame) {
    for (const ImDrawList* list : frame.CmdLists) {
        ImVec2 low(1e9f, 1e9f);
        ImVec2 high(-1e9f, -1e9f);
        for (const ImDrawVert& vertex : list->VtxBuffer) {
            if (vertex.col == CURSOR_COLOUR) {
                low = ImVec2(std::min(low.x, vertex.pos.x), std::min(low.y, vertex.pos.y));
                high = ImVec2(std::max(high.x, vertex.pos.x), std::max(high.y, vertex.pos.y));
            }
        }
        if (high.x >= low.x) {
            return test::text_inside(*list, low, high);
        }
    }
    return std::nullopt;
}

std::string cursor_on() {
    const ImDrawData* drawn = GamePadTest::frame();
    if (drawn == nullptr) {
        return "(hidden)";
    }
    return text_under_cursor(*drawn).value_or("(no cursor)");
}

TEST_F(GamePadTest, TheChordShowsAndHidesTheWindowOncePerPress) {
    struct Step {
        WORD buttons;
        bool hidden_after;
    };
    const struct {
        const char* chord;
        std::vector<Step> steps;
    } cases[] = {
        {nullptr,  // both sticks pressed in, the default
         {{XINPUT_GAMEPAD_LEFT_THUMB, true},
          {CHORD, false},
          {CHORD, false},  // held: once
          {XINPUT_GAMEPAD_RIGHT_THUMB, false},
          {CHORD | A, true},  // another button held besides
          {0, true},
          {CHORD, false},
          {0, false}}},
        {"Back+Start",
         {{CHORD, true},
          {XINPUT_GAMEPAD_BACK, true},
          {XINPUT_GAMEPAD_BACK | XINPUT_GAMEPAD_START, false},
          {0, false}}},
        {"none", {{CHORD, true}, {0, true}, {0xF3FF, true}}},
    };
    plug_in();
    for (const auto& c : cases) {
        core_settings.pad_chord = pad_chord_from_text(c.chord).buttons;
        hide_overlay();
        int step = 0;
        for (const Step& s : c.steps) {
            ++step;
            pad.hold(0, s.buttons);
            frame();
            EXPECT_EQ(overlay_hidden.load(), s.hidden_after)
                << (c.chord ? c.chord : "default") << ", step " << step;
        }
        pad.hold(0, 0);
        frame();
    }
}

TEST_F(GamePadTest, APadIsReadOnceAFrameAndNoneIsReadWhileNoneIsConnected) {
    // No pad at all: the pads are looked for once, then never read.
    for (int i = 0; i < 10000 && pad.reads() < XUSER_MAX_COUNT; ++i) {
        poll_game_pad();
        Sleep(1);
    }
    ASSERT_EQ(pad.reads(), XUSER_MAX_COUNT) << "not looked for at the first frame";
    const auto reads_in_frames = [&](int frames) {
        const long before = pad.reads();
        for (int i = 0; i < frames; ++i) {
            frame();
        }
        return pad.reads() - before;
    };
    EXPECT_EQ(reads_in_frames(20), 0);
    // Plugged in later: found after the system's WM_DEVICECHANGE.
    pad.hold(0, 0);
    pad.hold(2, 0);
    EXPECT_EQ(reads_in_frames(20), 0);
    SendMessageA(game_window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    wait_until_found();
    EXPECT_EQ(reads_in_frames(20), 20) << "two pads, read in turn";
    // Each pad's chord counts, read in turn.
    pad.hold(2, CHORD);
    frame();
    frame();
    EXPECT_FALSE(overlay_hidden.load());
    pad.hold(2, 0);
    EXPECT_EQ(reads_in_frames(20), 20) << "shown: the pad in hand";
    // Unplugged: one read finds it gone, and it is read no more.
    pad.unplug(0);
    pad.unplug(2);
    reads_in_frames(2);
    EXPECT_FALSE(pad_connected());
    EXPECT_EQ(reads_in_frames(20), 0);
}

TEST_F(GamePadTest, TheDpadAndAReachSkipTheShouldersSkipAndGoBackAndBClosesAMenuThenTheWindow) {
    plug_in();
    press(CHORD);
    // The cursor shows at once, on the first menu.
    EXPECT_EQ(cursor_on(), "Actions");
    const std::uint32_t skips = player.skips_asked.load();
    const std::uint32_t previous = player.previous_asked.load();
    press_all({DOWN, DOWN, LEFT});
    EXPECT_EQ(cursor_on(), "Skip");
    press(A);
    EXPECT_EQ(player.skips_asked.load() - skips, 1u);
    press(RB);
    EXPECT_EQ(player.skips_asked.load() - skips, 2u);
    press(LB);
    EXPECT_EQ(player.previous_asked.load() - previous, 1u);
    // B closes the menu, and the cursor stays on the menu's name.
    press(B);
    EXPECT_EQ(cursor_on(), "Actions");
    EXPECT_FALSE(overlay_hidden.load());
    press_all({RIGHT, A});
    EXPECT_EQ(cursor_on(), "Filter");
    press(B);
    EXPECT_EQ(cursor_on(), "Playlist");
    press(B);
    EXPECT_TRUE(overlay_hidden.load());
    // The shoulders do nothing to the music while the window is hidden.
    press_all({RB, LB});
    EXPECT_EQ(player.skips_asked.load() - skips, 2u);
    EXPECT_EQ(player.previous_asked.load() - previous, 1u);
}

TEST_F(GamePadTest, TheVolumePauseTheOrderAndTheFilterAreInReachAndTheFilterIsLeftWithoutTyping) {
    plug_in();
    press_all({CHORD, DOWN});
    EXPECT_EQ(cursor_on(), "25");  // the slider, holding the volume
    press_all({A, RIGHT, RIGHT, RIGHT, B});
    EXPECT_EQ(player.volume.load(), 28);
    press(DOWN);
    EXPECT_EQ(cursor_on(), "Pause");
    press(A);
    EXPECT_TRUE(player.user_paused.load());
    press_all({DOWN, RIGHT});
    EXPECT_EQ(cursor_on(), "Inorder");
    press(A);
    EXPECT_FALSE(player.shuffle.load());
    // The Playlist's filter: Y types into it, and B leaves it as it was.
    press_all({B, RIGHT, A, Y});
    frame();
    EXPECT_TRUE(ImGui::GetIO().WantTextInput);
    press(B);
    frame();
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    EXPECT_STREQ(playlist_menu.typed, "");
    EXPECT_EQ(cursor_on(), "Filter");
    // Down from the filter into the list, and a row under the cursor.
    press_all({DOWN, A});
    EXPECT_EQ(cursor_on(), "Zeta");
}

}  // namespace
