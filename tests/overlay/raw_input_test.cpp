#include <gtest/gtest.h>
#include <imgui_impl_win32.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <vector>

#include "overlay/game_code.h"
#include "overlay/game_window.h"
#include "overlay/input_fixture.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_lock.h"
#include "overlay/raw_input.h"
#include "overlay/taken_input.h"

namespace {

// What the game's window procedure read of each report, through its own
// calls; keys by their legacy code, the mouse by its button flags and moves.
struct GameReport {
    DWORD type;
    USHORT key;
    USHORT key_flags;
    USHORT buttons;
    LONG moved_x;
};
std::vector<GameReport> game_reports;
bool game_reads_buffered = false;

void note(DWORD type, const void* data) {
    if (type == RIM_TYPEKEYBOARD) {
        const auto& key = *static_cast<const RAWKEYBOARD*>(data);
        game_reports.push_back({type, key.VKey, key.Flags, 0, 0});
    } else if (type == RIM_TYPEMOUSE) {
        const auto& mouse = *static_cast<const RAWMOUSE*>(data);
        game_reports.push_back({type, 0, 0, mouse.usButtonFlags, mouse.lLastX});
    }
}

LRESULT CALLBACK game_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INPUT && !game_reads_buffered) {
        RAWINPUT report{};
        UINT size = sizeof report;
        if (static_cast<UINT>(call_as_game(&GetRawInputData,
                                           {static_cast<std::uintptr_t>(lparam), RID_INPUT,
                                            reinterpret_cast<std::uintptr_t>(&report),
                                            reinterpret_cast<std::uintptr_t>(&size),
                                            sizeof(RAWINPUTHEADER)})) != static_cast<UINT>(-1)) {
            note(report.header.dwType, &report.data);
        }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Reads the game's reports its way, until `count` have come: from its
// window procedure, or all at once, as games that read Raw Input in their
// loop do.
bool take_reports(std::size_t count) {
    return take_messages_until([&] {
        if (game_reads_buffered) {
            alignas(8) BYTE buffer[4096];
            UINT size = sizeof buffer;
            const auto read = static_cast<UINT>(call_as_game(
                &GetRawInputBuffer, {reinterpret_cast<std::uintptr_t>(buffer),
                                     reinterpret_cast<std::uintptr_t>(&size), sizeof(RAWINPUTHEADER)}));
            if (read != 0 && read != static_cast<UINT>(-1)) {
                for_each_buffered_report(buffer, read, false, note);
            }
        }
        return game_reports.size() >= count;
    });
}

struct RawInputTest : ::testing::Test {
    HWND window = nullptr;

    void SetUp() override {
        window = make_window_in_front(game_procedure);
        hook_raw_input();
        overlay_ready = true;
        game_reports.clear();
    }
    void TearDown() override { DestroyWindow(window); }

    void register_devices(DWORD flags) const {
        const RAWINPUTDEVICE devices[] = {{1, 6, flags, window}, {1, 2, flags, window}};
        ASSERT_TRUE(RegisterRawInputDevices(devices, 2, sizeof devices[0]));
    }
};

TEST(RawInputBuffer, ReportsAreWalkedInEitherLayout) {
    struct Layout {
        bool wow64;
        std::size_t header;
        std::size_t alignment;
    };
    for (const Layout layout : {Layout{false, 16, 4}, Layout{true, 24, 8}}) {
        alignas(8) BYTE buffer[256] = {};
        std::vector<std::pair<DWORD, std::size_t>> written;  // type, where its data is
        std::size_t at = 0;
        const auto add = [&](DWORD type, DWORD data_size, BYTE mark) {
            const DWORD size = static_cast<DWORD>(layout.header + data_size);
            std::memcpy(buffer + at, &type, 4);
            std::memcpy(buffer + at + 4, &size, 4);
            buffer[at + layout.header] = mark;
            written.push_back({type, at + layout.header});
            at = (at + size + layout.alignment - 1) / layout.alignment * layout.alignment;
        };
        add(RIM_TYPEKEYBOARD, sizeof(RAWKEYBOARD), 1);
        add(RIM_TYPEHID, 13, 2);  // of an odd size: the next one aligned
        add(RIM_TYPEMOUSE, sizeof(RAWMOUSE), 3);
        std::vector<std::pair<DWORD, std::size_t>> walked;
        for_each_buffered_report(buffer, 3, layout.wow64, [&](DWORD type, void* data) {
            walked.push_back({type, static_cast<std::size_t>(static_cast<BYTE*>(data) - buffer)});
        });
        EXPECT_EQ(walked, written) << "WOW64 " << layout.wow64;
    }
}

TEST_F(RawInputTest, WhileTheWindowTakesInputTheGamesReportsHoldNoneOfItButTheReleasesItSawPressed) {
    register_devices(0);
    for (const bool buffered : {false, true}) {
        game_reads_buffered = buffered;
        // Pressed before the window takes the keys: its release is the game's.
        overlay_hidden = true;
        game_reports.clear();
        send_key('Q', true);
        ASSERT_TRUE(take_reports(1));
        overlay_hidden = false;
        publish_taken_input(true, true);
        game_reports.clear();
        send_key('A', true);
        send_key('A', false);
        send_key('Q', false);
        send_key(VK_F11, true);
        send_key(VK_F11, false);
        send_mouse(MOUSEEVENTF_LEFTDOWN);
        send_mouse(MOUSEEVENTF_MOVE, 5);
        send_mouse(MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(take_reports(8)) << "buffered " << buffered;
        overlay_hidden = true;
        std::string keys;
        int mouse_reports = 0;
        for (const GameReport& report : game_reports) {
            if (report.type == RIM_TYPEKEYBOARD) {
                keys += report.key == 0xFF ? std::string("-")
                                            : std::string(1, char(report.key)) +
                                                  ((report.key_flags & RI_KEY_BREAK) ? "^" : "v");
            } else {
                ++mouse_reports;
                EXPECT_EQ(report.buttons, 0) << "buffered " << buffered;
                EXPECT_EQ(report.moved_x, 0) << "buffered " << buffered;
            }
        }
        EXPECT_EQ(keys, "--Q^zvz^") << "buffered " << buffered << " (z: F11)";
        EXPECT_GE(mouse_reports, 3) << "buffered " << buffered;
        // Hidden, the game reads them as they are.
        game_reports.clear();
        send_mouse(MOUSEEVENTF_LEFTDOWN);
        send_mouse(MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(take_reports(2)) << "buffered " << buffered;
        EXPECT_EQ(game_reports[0].buttons, RI_MOUSE_LEFT_BUTTON_DOWN) << "buffered " << buffered;
    }
}

TEST_F(RawInputTest, WhereTheGameTurnedMessagesOffF11ClicksAndTypingStillReachTheOverlay) {
    register_devices(RIDEV_NOLEGACY);
    game_window = window;
    install_input_hook();
    ImGui::CreateContext();
    ASSERT_TRUE(ImGui_ImplWin32_Init(window));
    overlay_hidden = true;
    game_reads_buffered = false;
    send_key(VK_F11, true);
    send_key(VK_F11, false);
    ASSERT_TRUE(take_reports(2));
    ASSERT_FALSE(overlay_hidden.load()) << "F11 did not show the window";
    send_mouse(MOUSEEVENTF_LEFTDOWN);
    send_mouse(MOUSEEVENTF_LEFTUP);
    send_key('A', true);
    send_key('A', false);
    ASSERT_TRUE(take_reports(6));
    std::vector<bool> left_button;
    std::string typed;
    for (const ImGuiInputEvent& event : GImGui->InputEventsQueue) {
        if (event.Type == ImGuiInputEventType_MouseButton && event.MouseButton.Button == 0) {
            left_button.push_back(event.MouseButton.Down);
        } else if (event.Type == ImGuiInputEventType_Text) {
            typed += static_cast<char>(event.Text.Char);
        }
    }
    EXPECT_EQ(left_button, (std::vector<bool>{true, false}));
    EXPECT_EQ(typed, "a");
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

}  // namespace
