#include <gtest/gtest.h>
#include <imgui_impl_win32.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/playlist.h"
#include "hook/hook_table.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/media_keys.h"
#include "overlay/overlay_frame.h"
#include "overlay/overlay_lock.h"
#include "overlay/playlist_menu.h"
#include "overlay/shown_names.h"
#include "overlay/taken_input.h"
#include "player/player.h"
#include "startup/host_game.h"

namespace {

constexpr LRESULT GAME_RESULT = 0x5A;
constexpr LPARAM ALT_DOWN = LPARAM(1) << 29;
constexpr LPARAM AUTO_REPEAT = LPARAM(1) << 30;
constexpr LPARAM RELEASED = (LPARAM(1) << 30) | (LPARAM(1) << 31);

struct Message {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Message&) const = default;
};

std::vector<Message> game_received;

// What the overlay's procedure told Dear ImGui, not yet taken by a frame.
std::vector<ImGuiInputEvent> told(ImGuiInputEventType type) {
    std::vector<ImGuiInputEvent> events;
    for (const ImGuiInputEvent& event : GImGui->InputEventsQueue) {
        if (event.Type == type) {
            events.push_back(event);
        }
    }
    return events;
}

// The left button's presses (true) and releases (false) Dear ImGui was told of.
std::vector<bool> left_button_told() {
    std::vector<bool> downs;
    for (const ImGuiInputEvent& event : told(ImGuiInputEventType_MouseButton)) {
        if (event.MouseButton.Button == 0) {
            downs.push_back(event.MouseButton.Down);
        }
    }
    return downs;
}

bool is_input(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_SYSCOMMAND;
}

// The game's own procedure, an ANSI one as the games have: it keeps what
// reaches it and answers input with a mark of its own.
LRESULT CALLBACK game_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!is_input(message)) {
        return DefWindowProcA(window, message, wparam, lparam);
    }
    game_received.push_back({message, wparam, lparam});
    return GAME_RESULT;
}

// A real game window, subclassed as the first frame does it.
struct InputHookTest : ::testing::Test {
    void SetUp() override {
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = game_procedure;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.lpszClassName = "ZynInputHookTest";
        ASSERT_NE(RegisterClassA(&window_class), 0);
        game_window = CreateWindowExA(0, "ZynInputHookTest", "Game", WS_OVERLAPPEDWINDOW, 0, 0,
                                      640, 480, nullptr, nullptr, window_class.hInstance, nullptr);
        ASSERT_NE(game_window, nullptr);
        install_input_hook();
        game_received.clear();
    }
    void TearDown() override { DestroyWindow(game_window); }

    static LRESULT send(UINT message, WPARAM wparam, LPARAM lparam) {
        return SendMessageA(game_window, message, wparam, lparam);
    }
    // The control window shown over a playlist of one track, its frames to
    // be run as the render hook runs them.
    static void show_control_window() {
        playlist.folder = "C:\\Music";
        playlist.tracks = {{"C:\\Music\\Alpha.ogg", "ALL"}};
        make_shown_tracks();
        playlist_menu = {};
        ImGui::CreateContext();
        EXPECT_TRUE(ImGui_ImplWin32_Init(game_window));
        overlay_ready = true;
        overlay_hidden.store(false);
        test::prepare_frames();
    }
};

TEST_F(InputHookTest, TheGameProcedureIsReplacedAfterTheToggleHandlersAreRegistered) {
    EXPECT_NE(previous_wndproc(game_window), nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(game_window, GWL_WNDPROC)),
              overlay_wndproc);
    ASSERT_EQ(key_handlers.size(), 2u);
    EXPECT_EQ(key_handlers[KeyAction::KeyDown],
              (std::vector<KeyHandler>{on_toggle_key_down, on_media_key_down}));
    EXPECT_EQ(key_handlers[KeyAction::KeyUp],
              (std::vector<KeyHandler>{on_toggle_key_up, on_media_key_up}));
}

TEST_F(InputHookTest, OnlyTheWindowMenuKeyIsKeptFromTheGame) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool reaches_game;
    };
    const Case cases[] = {
        {"Alt+Enter", WM_SYSKEYDOWN, VK_RETURN, ALT_DOWN | 1, true},
        {"Enter as a system key without Alt", WM_SYSKEYDOWN, VK_RETURN, 1, true},
        {"Enter", WM_KEYDOWN, VK_RETURN, 1, true},
        {"Alt+A", WM_SYSKEYDOWN, 'A', ALT_DOWN | 1, true},
        {"Alt+Enter released", WM_SYSKEYUP, VK_RETURN, ALT_DOWN | RELEASED | 1, true},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, ALT_DOWN | 1, true},
        {"window menu by key", WM_SYSCOMMAND, SC_KEYMENU, 0, false},
        {"window menu by key, low bits set", WM_SYSCOMMAND, SC_KEYMENU | 0xF, 0, false},
        // A minimised or maximised game must come back.
        {"restore", WM_SYSCOMMAND, SC_RESTORE, 0, true},
        {"restore, low bits set", WM_SYSCOMMAND, SC_RESTORE | 0x2, 0, true},
        {"monitor power", WM_SYSCOMMAND, SC_MONITORPOWER, 2, true},
        {"minimize", WM_SYSCOMMAND, SC_MINIMIZE, 0, true},
        {"maximize", WM_SYSCOMMAND, SC_MAXIMIZE, 0, true},
        {"window menu by mouse", WM_SYSCOMMAND, SC_MOUSEMENU, 0, true},
        {"close", WM_SYSCOMMAND, SC_CLOSE, 0, true},
        {"F11", WM_KEYDOWN, VK_F11, 1, true},
        {"F11 released", WM_KEYUP, VK_F11, RELEASED | 1, true},
        {"a character", WM_CHAR, 'x', 1, true},
        {"a click", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), true},
        {"a click released", WM_LBUTTONUP, 0, MAKELPARAM(10, 20), true},
        {"mouse move", WM_MOUSEMOVE, 0, MAKELPARAM(11, 21), true},
    };
    for (const Case& c : cases) {
        game_received.clear();
        const LRESULT result = send(c.message, c.wparam, c.lparam);
        if (c.reaches_game) {
            EXPECT_EQ(result, GAME_RESULT) << c.what;
            EXPECT_EQ(game_received, (std::vector<Message>{{c.message, c.wparam, c.lparam}}))
                << c.what;
        } else {
            EXPECT_EQ(result, 1) << c.what;
            EXPECT_TRUE(game_received.empty()) << c.what;
        }
    }
}

// The hosted game cannot survive its own switch to full screen; every other
// game (an SDL one among them) keeps its own.
TEST_F(InputHookTest, AltEnterIsKeptFromTheHostedGameAlone) {
    for (const GameId game : {UNIVERSAL_MODE, GameId{0}, HOSTED_GAME, GameId{2}}) {
        game_id = game;
        game_received.clear();
        const LRESULT result = send(WM_SYSKEYDOWN, VK_RETURN, ALT_DOWN | 1);
        EXPECT_EQ(game_received.empty(), game == HOSTED_GAME) << "game " << game;
        EXPECT_EQ(result, game == HOSTED_GAME ? 1 : GAME_RESULT) << "game " << game;
    }
    game_id = UNIVERSAL_MODE;
}

TEST_F(InputHookTest, F11TogglesOncePerPressAndStillReachesTheGame) {
    struct Step {
        UINT message;
        WPARAM key;
        LPARAM lparam;
        bool hidden_after;
    };
    const Step steps[] = {
        {WM_KEYDOWN, VK_F11, 1, false},  // the first press shows the window
        {WM_KEYDOWN, VK_F11, AUTO_REPEAT | 1, false},  // held: the key repeats
        {WM_KEYDOWN, VK_F11, AUTO_REPEAT | 1, false},
        {WM_KEYDOWN, VK_F11, AUTO_REPEAT | 1, false},
        {WM_KEYUP, VK_F11, RELEASED | 1, false},
        {WM_KEYDOWN, 'A', 1, false},  // other keys change nothing
        {WM_KEYUP, 'A', RELEASED | 1, false},
        {WM_KEYDOWN, VK_F10, 1, false},
        {WM_KEYUP, VK_F10, RELEASED | 1, false},
        {WM_KEYDOWN, VK_F11, 1, true},  // the second press hides it
        {WM_KEYDOWN, VK_F11, AUTO_REPEAT | 1, true},
        {WM_KEYUP, VK_F11, RELEASED | 1, true},
        {WM_KEYDOWN, VK_F11, 1, false},
    };
    EXPECT_TRUE(overlay_hidden.load());
    int step = 0;
    for (const Step& s : steps) {
        ++step;
        send(s.message, s.key, s.lparam);
        EXPECT_EQ(overlay_hidden.load(), s.hidden_after) << "step " << step;
    }
    EXPECT_EQ(game_received.size(), std::size(steps));
}

TEST_F(InputHookTest, AnF11ReleaseThatNeverCameCostsOnePress) {
    send(WM_KEYDOWN, VK_F11, 1);
    EXPECT_FALSE(overlay_hidden.load());
    // Released while another window had the focus: no key-up here.
    send(WM_KEYDOWN, VK_F11, 1);
    EXPECT_FALSE(overlay_hidden.load());
    send(WM_KEYUP, VK_F11, RELEASED | 1);
    send(WM_KEYDOWN, VK_F11, 1);
    EXPECT_TRUE(overlay_hidden.load());
}

std::vector<std::string> handler_calls;
bool first_down(std::int32_t key) {
    handler_calls.push_back("first down " + std::to_string(key));
    return true;
}
bool second_down(std::int32_t key) {
    handler_calls.push_back("second down " + std::to_string(key));
    return false;
}
bool first_up(std::int32_t key) {
    handler_calls.push_back("first up " + std::to_string(key));
    return true;
}

// A handler that answers true keeps the key message from the game.
TEST_F(InputHookTest, KeyHandlersRunInTheOrderAddedForTheirKindOfMessage) {
    add_key_handler(KeyAction::KeyDown, first_down);
    add_key_handler(KeyAction::KeyUp, first_up);
    add_key_handler(KeyAction::KeyDown, second_down);
    send(WM_KEYDOWN, 'Q', 1);
    send(WM_SYSKEYDOWN, 'Q', ALT_DOWN | 1);
    send(WM_CHAR, 'q', 1);
    send(WM_KEYUP, 'Q', RELEASED | 1);
    EXPECT_EQ(handler_calls, (std::vector<std::string>{"first down 81", "second down 81",
                                                       "first up 81"}));
    EXPECT_EQ(game_received, (std::vector<Message>{{WM_SYSKEYDOWN, 'Q', ALT_DOWN | 1},
                                                   {WM_CHAR, 'q', 1}}));
}

// A game procedure that leaves keys to DefWindowProc, as many do: it makes a
// WM_APPCOMMAND of a media key that reaches it.
LRESULT CALLBACK default_key_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_input(message) || message == WM_APPCOMMAND) {
        game_received.push_back({message, wparam, lparam});
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LPARAM app_command(int command) { return MAKELPARAM(0, command | FAPPCOMMAND_KEY); }

// Play/Pause, Next track and Previous track act once per press, as keys or
// as commands, and are kept from the game, their releases and repeats too;
// other media keys and commands reach it. (Each Skip and Previous is counted
// as asked; no player thread takes it here.)
TEST_F(InputHookTest, MediaKeysActOncePerPressAndOnlyThoseActedOnAreKeptFromTheGame) {
    remove_input_hook(game_window);
    SetWindowLongA(game_window, GWL_WNDPROC, reinterpret_cast<LONG>(default_key_procedure));
    install_input_hook();
    struct Step {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool paused_after;
        std::uint32_t skips_after;
        std::uint32_t previous_after;
        bool reaches_game;
    };
    const Step steps[] = {
        {WM_KEYDOWN, VK_MEDIA_PLAY_PAUSE, 1, true, 0, 0, false},
        {WM_KEYDOWN, VK_MEDIA_PLAY_PAUSE, AUTO_REPEAT | 1, true, 0, 0, false},
        {WM_KEYUP, VK_MEDIA_PLAY_PAUSE, RELEASED | 1, true, 0, 0, false},
        {WM_KEYDOWN, VK_MEDIA_NEXT_TRACK, 1, true, 1, 0, false},
        {WM_KEYUP, VK_MEDIA_NEXT_TRACK, RELEASED | 1, true, 1, 0, false},
        {WM_KEYDOWN, VK_MEDIA_PREV_TRACK, 1, true, 1, 1, false},
        {WM_KEYDOWN, VK_MEDIA_PREV_TRACK, AUTO_REPEAT | 1, true, 1, 1, false},
        {WM_KEYUP, VK_MEDIA_PREV_TRACK, RELEASED | 1, true, 1, 1, false},
        {WM_APPCOMMAND, 0, app_command(APPCOMMAND_MEDIA_PLAY_PAUSE), false, 1, 1, false},
        {WM_APPCOMMAND, 0, app_command(APPCOMMAND_MEDIA_NEXTTRACK), false, 2, 1, false},
        {WM_APPCOMMAND, 0, app_command(APPCOMMAND_MEDIA_PREVIOUSTRACK), false, 2, 2, false},
        {WM_KEYDOWN, VK_MEDIA_STOP, 1, false, 2, 2, true},
        {WM_KEYUP, VK_MEDIA_STOP, RELEASED | 1, false, 2, 2, true},
        {WM_APPCOMMAND, 0, app_command(APPCOMMAND_VOLUME_MUTE), false, 2, 2, true},
        {WM_KEYDOWN, VK_MEDIA_PLAY_PAUSE, 1, true, 2, 2, false},
        {WM_KEYUP, VK_MEDIA_PLAY_PAUSE, RELEASED | 1, true, 2, 2, false},
    };
    const std::uint32_t skips = player.skips_asked.load();
    const std::uint32_t previous = player.previous_asked.load();
    int step = 0;
    for (const Step& s : steps) {
        ++step;
        game_received.clear();
        const LRESULT result = send(s.message, s.wparam, s.lparam);
        EXPECT_EQ(player.user_paused.load(), s.paused_after) << "step " << step;
        EXPECT_EQ(player.skips_asked.load() - skips, s.skips_after) << "step " << step;
        EXPECT_EQ(player.previous_asked.load() - previous, s.previous_after) << "step " << step;
        EXPECT_EQ(!game_received.empty(), s.reaches_game) << "step " << step;
        if (s.message == WM_APPCOMMAND && !s.reaches_game) {
            EXPECT_EQ(result, TRUE) << "step " << step;
        }
    }
}

// The context exists from early in the set-up, the Win32 back end's data only
// from its Init: input in between must not reach Dear ImGui's handler, which
// would use that data.
TEST_F(InputHookTest, BeforeTheSetUpIsDoneDearImGuiSeesNothingAndTheGameEverything) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    send(WM_CHAR, 'w', 1);
    EXPECT_TRUE(GImGui->InputEventsQueue.empty());
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_EQ(game_received.size(), 3u);
    ImGui::DestroyContext();
}

// The overlay's procedure is a Unicode one, the game's an ANSI one: a
// character reaches the game as the byte of its code page.
TEST_F(InputHookTest, TypedTextReachesTheGamesAnsiProcedureInItsCodePage) {
    // A byte of the code page whose character is another number in UTF-16
    // (0x80 is the euro sign in 1252, a Cyrillic letter in 1251).
    int byte = 0x80;
    wchar_t character = 0;
    for (; byte <= 0xFF; ++byte) {
        const char narrow = static_cast<char>(byte);
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &narrow, 1, &character, 1) == 1 &&
            character != static_cast<wchar_t>(byte)) {
            break;
        }
    }
    ASSERT_LE(byte, 0xFF) << "code page " << GetACP();
    SendMessageW(game_window, WM_CHAR, character, 1);
    EXPECT_EQ(game_received, (std::vector<Message>{{WM_CHAR, WPARAM(byte), 1}}))
        << "code page " << GetACP() << ", U+" << std::hex << int(character);
}

TEST_F(InputHookTest, DearImGuiSeesTheInputTheGameAlsoGetsWhileTheWindowIsShown) {
    ImGui::CreateContext();
    ASSERT_TRUE(ImGui_ImplWin32_Init(game_window));
    overlay_ready = true;  // as the set-up sets it once both back ends are up

    overlay_hidden.store(false);
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    EXPECT_EQ(left_button_told(), std::vector<bool>{true});
    const std::vector<ImGuiInputEvent> at = told(ImGuiInputEventType_MousePos);
    ASSERT_EQ(at.size(), 1u);  // the press comes with its place
    EXPECT_EQ(at[0].MousePos.PosX, 5.0f);
    EXPECT_EQ(at[0].MousePos.PosY, 7.0f);
    send(WM_KEYDOWN, 'W', 1);
    const std::vector<ImGuiInputEvent> keys = told(ImGuiInputEventType_Key);
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const ImGuiInputEvent& e) {
        return e.Key.Key == ImGuiKey_W && e.Key.Down;
    }));
    send(WM_CHAR, 'w', 1);
    const std::vector<ImGuiInputEvent> text = told(ImGuiInputEventType_Text);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].Text.Char, unsigned('w'));
    send(WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
    EXPECT_EQ(left_button_told(), (std::vector<bool>{true, false}));
    EXPECT_EQ(game_received.size(), 4u);

    // Hidden, all of it is the game's alone; a release of a press Dear ImGui
    // saw still reaches it.
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    overlay_hidden.store(true);
    const std::size_t before = GImGui->InputEventsQueue.size();
    send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    send(WM_KEYDOWN, 'Q', 1);
    send(WM_CHAR, 'q', 1);
    send(WM_KEYUP, 'Q', RELEASED | 1);
    EXPECT_EQ(GImGui->InputEventsQueue.size(), before);
    send(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(left_button_told(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(game_received.size(), 10u);

    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

// While Dear ImGui wants the mouse, or a field takes text, what it takes
// goes to it alone; the game still gets what it did not take, and the
// release of every key and button it saw pressed.
TEST_F(InputHookTest, WhatTheShownWindowTakesReachesItAloneAndNothingStaysDownInTheGame) {
    ImGui::CreateContext();
    ASSERT_TRUE(ImGui_ImplWin32_Init(game_window));
    overlay_ready = true;
    overlay_hidden.store(false);
    enum Wants { nothing, mouse, text };
    struct Step {
        const char* what;
        Wants wants;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool reaches_game;
    };
    const LPARAM at = MAKELPARAM(20, 10);
    const Step steps[] = {
        {"a press before the window wants the mouse", nothing, WM_RBUTTONDOWN, MK_RBUTTON, at, true},
        {"a key before the field takes text", nothing, WM_KEYDOWN, 'W', 1, true},
        {"pointer over the window: a move", mouse, WM_MOUSEMOVE, 0, MAKELPARAM(21, 11), false},
        {"a click", mouse, WM_LBUTTONDOWN, MK_LBUTTON, at, false},
        {"its release", mouse, WM_LBUTTONUP, 0, at, false},
        {"a double click", mouse, WM_LBUTTONDBLCLK, MK_LBUTTON, at, false},
        {"its release", mouse, WM_LBUTTONUP, 0, at, false},
        {"the wheel", mouse, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), at, false},
        {"the release of the press the game saw", mouse, WM_RBUTTONUP, 0, at, true},
        {"keys, while no field takes text", mouse, WM_KEYDOWN, 'A', 1, true},
        {"typing: a letter", text, WM_KEYDOWN, 'B', 1, false},
        {"its character", text, WM_CHAR, 'b', 1, false},
        {"its release", text, WM_KEYUP, 'B', RELEASED | 1, false},
        {"Enter", text, WM_KEYDOWN, VK_RETURN, 1, false},
        {"the release of the key the game saw", text, WM_KEYUP, 'W', RELEASED | 1, true},
        {"F11", text, WM_KEYDOWN, VK_F11, 1, true},
        {"F11 released", text, WM_KEYUP, VK_F11, RELEASED | 1, true},
        {"Alt+Tab's Alt", text, WM_SYSKEYDOWN, VK_MENU, ALT_DOWN | 1, true},
        {"the Windows key", text, WM_KEYDOWN, VK_LWIN, 1, true},
        {"the mouse, while typing", text, WM_LBUTTONDOWN, MK_LBUTTON, at, true},
        {"and its release", text, WM_LBUTTONUP, 0, at, true},
    };
    for (const Step& s : steps) {
        publish_taken_input(s.wants == mouse, s.wants == text);
        if (s.message == WM_KEYDOWN && s.wparam == VK_F11) {
            toggle_key_held = false;
        }
        game_received.clear();
        const std::size_t told_before = GImGui->InputEventsQueue.size();
        send(s.message, s.wparam, s.lparam);
        EXPECT_EQ(!game_received.empty(), s.reaches_game) << s.what;
        if (!s.reaches_game) {
            EXPECT_GT(GImGui->InputEventsQueue.size(), told_before) << s.what << ": Dear ImGui";
        }
        overlay_hidden.store(false);  // F11 toggles it
    }
    // Hidden, nothing is taken, whatever Dear ImGui wanted last.
    overlay_hidden.store(true);
    publish_taken_input(true, true);
    game_received.clear();
    send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    send(WM_CHAR, 'c', 1);
    EXPECT_EQ(game_received.size(), 2u);
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

// The pointer is where the message puts it, not where the last frame saw
// it: a click right after a move off the window, or onto it, before the next
// frame, goes to the game, or to the window, as the place says.
TEST_F(InputHookTest, AClickRightAfterAMoveGoesWhereThePointerIsNotWhereTheLastFrameSawIt) {
    show_control_window();
    const std::optional<test::ScreenText> actions =
        test::find_on_screen(test::run_overlay_frame(), "Actions");
    ASSERT_TRUE(actions);
    const LPARAM on_menu = MAKELPARAM(actions->center().x, actions->center().y);
    const LPARAM elsewhere = MAKELPARAM(400, 300);
    struct Case {
        const char* what;
        LPARAM from;
        LPARAM to;
        bool reaches_game;
    } cases[] = {
        {"off the window", on_menu, elsewhere, true},
        {"onto the window's menu", elsewhere, on_menu, false},
    };
    for (const Case& c : cases) {
        send(WM_MOUSEMOVE, 0, c.from);
        test::run_overlay_frame();
        game_received.clear();
        send(WM_MOUSEMOVE, 0, c.to);
        send(WM_LBUTTONDOWN, MK_LBUTTON, c.to);
        send(WM_LBUTTONUP, 0, c.to);
        EXPECT_EQ(game_received.size(), c.reaches_game ? 3u : 0u) << c.what;
        test::run_overlay_frame();
        test::run_overlay_frame();
    }
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1) << "the click on the menu opened it";
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

// A player's click, and a key, may begin and end between two frames of a
// game that draws slowly: Dear ImGui still sees each.
TEST_F(InputHookTest, AClickAndAKeyBetweenTwoFramesEachReachTheControlWindow) {
    show_control_window();
    const auto quick_click = [](const std::optional<test::ScreenText>& on) {
        ASSERT_TRUE(on);
        const LPARAM at = MAKELPARAM(on->center().x, on->center().y);
        send(WM_MOUSEMOVE, 0, at);
        send(WM_LBUTTONDOWN, MK_LBUTTON, at);
        send(WM_LBUTTONUP, 0, at);
        for (int frame = 0; frame < 3; ++frame) {
            test::run_overlay_frame();
        }
    };
    quick_click(test::find_on_screen(test::run_overlay_frame(), "Playlist"));
    quick_click(test::find_on_screen(test::run_overlay_frame(), "Filter"));
    for (const char c : std::string("ab")) {
        send(WM_CHAR, c, 1);
    }
    test::run_overlay_frame();
    send(WM_KEYDOWN, VK_BACK, 1);
    send(WM_KEYUP, VK_BACK, RELEASED | 1);
    for (int frame = 0; frame < 3; ++frame) {
        test::run_overlay_frame();
    }
    EXPECT_STREQ(playlist_menu.typed, "a");

    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

// The window's own procedure is kept before ours is set: a message that the
// window's thread dispatches the moment ours is in place, before the call
// that set it has returned, still reaches the game.
HWND window_being_subclassed = nullptr;
void* set_window_long_original = nullptr;

LONG WINAPI set_window_long_then_message(HWND window, int index, LONG value) {
    const LONG replaced =
        reinterpret_cast<decltype(&SetWindowLongW)>(set_window_long_original)(window, index, value);
    if (window == window_being_subclassed && index == GWL_WNDPROC) {
        window_being_subclassed = nullptr;
        SendMessageA(window, WM_KEYDOWN, 'G', 1);
    }
    return replaced;
}

TEST_F(InputHookTest, AMessageInTheMomentOfSubclassingReachesTheGame) {
    remove_input_hook(game_window);
    ASSERT_NE(reinterpret_cast<WNDPROC>(GetWindowLongW(game_window, GWL_WNDPROC)), overlay_wndproc);
    hook_engine_init();
    void* target = reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "SetWindowLongW"));
    ASSERT_EQ(hook_create(target, reinterpret_cast<void*>(&set_window_long_then_message),
                          &set_window_long_original),
              hook_ok);
    ASSERT_EQ(hook_enable(target), hook_ok);
    window_being_subclassed = game_window;
    install_input_hook();
    hook_disable(target);
    EXPECT_EQ(window_being_subclassed, nullptr) << "the hook on SetWindowLongW did not run";
    EXPECT_EQ(game_received, (std::vector<Message>{{WM_KEYDOWN, 'G', 1}}));
}

// Where the game's procedure stands when it gets a button's release, and
// the WM_CAPTURECHANGED it gets.
std::vector<std::string> capture_seen;

LRESULT CALLBACK capturing_game_procedure(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam) {
    if (message == WM_LBUTTONUP) {
        capture_seen.push_back(GetCapture() == window ? "up, captured" : "up, not captured");
    } else if (message == WM_CAPTURECHANGED) {
        capture_seen.push_back("capture changed");
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// While hidden, Dear ImGui takes no capture; while shown it takes one, and
// lets go of it only after the game has seen the release, which it sees with
// the capture still its window's. Dear ImGui sees the button only while shown.
TEST_F(InputHookTest, DearImGuiTakesTheMouseCaptureOnlyWhileShownAndAfterTheGamesRelease) {
    remove_input_hook(game_window);
    SetWindowLongA(game_window, GWL_WNDPROC, reinterpret_cast<LONG>(capturing_game_procedure));
    install_input_hook();
    ImGui::CreateContext();
    ASSERT_TRUE(ImGui_ImplWin32_Init(game_window));
    overlay_ready = true;
    ImGuiIO& io = ImGui::GetIO();
    struct Case {
        bool hidden;
        bool captured_while_down;
        std::vector<std::string> seen;
    } cases[] = {
        {true, false, {"up, not captured"}},
        {false, true, {"up, captured", "capture changed"}},
    };
    for (const Case& c : cases) {
        overlay_hidden.store(c.hidden);
        capture_seen.clear();
        send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        EXPECT_EQ(GetCapture() == game_window, c.captured_while_down) << "hidden " << c.hidden;
        const std::vector<bool> pressed = c.hidden ? std::vector<bool>{} : std::vector<bool>{true};
        EXPECT_EQ(left_button_told(), pressed) << "hidden " << c.hidden;
        send(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(GetCapture(), nullptr) << "hidden " << c.hidden;
        const std::vector<bool> clicked =
            c.hidden ? std::vector<bool>{} : std::vector<bool>{true, false};
        EXPECT_EQ(left_button_told(), clicked) << "hidden " << c.hidden;
        EXPECT_EQ(capture_seen, c.seen) << "hidden " << c.hidden;
        io.ClearEventsQueue();
    }
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

}  // namespace
