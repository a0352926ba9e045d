#include "overlay/input_hook.h"

#include <imgui.h>

#include <algorithm>
#include <mutex>

#include "overlay/game_pad.h"
#include "overlay/game_window.h"
#include "overlay/media_keys.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_lock.h"
#include "overlay/overlay_mouse.h"
#include "overlay/taken_input.h"
#include "player/player.h"
#include "startup/host_game.h"

// Dear ImGui's backend leaves its declaration to the caller, to keep
// <windows.h> out of its header.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message,
                                                             WPARAM wparam, LPARAM lparam);

std::unordered_map<KeyAction, std::vector<KeyHandler>> key_handlers;
std::atomic<bool> overlay_hidden{true};
bool toggle_key_held = false;

namespace {

constexpr LPARAM ALT_CONTEXT_BIT = LPARAM(1) << 29;
constexpr WPARAM SYSTEM_COMMAND_MASK = 0xFFF0;

// The windows our procedure is set on, each with the procedure it replaced:
// the game's window, and one we left that another procedure was set over.
// Taken by every message; never held while a procedure runs.
struct Subclassed {
    HWND window;
    WNDPROC previous;
};
std::mutex subclassed_lock;
std::vector<Subclassed> subclassed;

std::atomic<std::uint32_t> shows{0};

void remember_previous(HWND window, WNDPROC previous) {
    std::lock_guard hold(subclassed_lock);
    for (Subclassed& entry : subclassed) {
        if (entry.window == window) {
            entry.previous = previous;
            return;
        }
    }
    subclassed.push_back({window, previous});
}

void forget_previous(HWND window) {
    std::lock_guard hold(subclassed_lock);
    std::erase_if(subclassed, [&](const Subclassed& entry) { return entry.window == window; });
}

// True when a handler keeps the key from the game.
bool run_key_handlers(KeyAction action, WPARAM virtual_key) {
    const auto handlers = key_handlers.find(action);
    if (handlers == key_handlers.end()) {
        return false;
    }
    bool kept = false;
    for (const KeyHandler handler : handlers->second) {
        kept |= handler(static_cast<std::int32_t>(virtual_key));
    }
    return kept;
}

// Input only the control window reads. While it is hidden the keys, the
// mouse and typed text are the game's: with no frame to take them (none runs
// while nothing shows), Dear ImGui's queue of them would only grow, and
// drain a key a frame once shown; and the cursor stays the game's (Dear
// ImGui would hide it for the one it draws when shown).
bool only_while_shown(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_SETCURSOR;
}

// Before the back ends are up the handler would use data not yet made.
void tell_dear_imgui(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!overlay_ready.load() || (only_while_shown(message) && overlay_hidden.load())) {
        return;
    }
    std::lock_guard hold(dear_imgui_lock);
    // The window thread may have let go of the window meanwhile, or the
    // render thread moved the overlay to another window.
    if (overlay_ready.load() && window == game_window) {
        ImGui_ImplWin32_WndProcHandler(window, message, wparam, lparam);
    }
}

// The control window has just been shown: what Dear ImGui was told before it
// was hidden is stale (a key released meanwhile would stay held), and the
// mouse is where it is now.
void start_shown_input(HWND window) {
    std::lock_guard hold(dear_imgui_lock);
    if (!overlay_ready.load() || window != game_window) {
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.ClearEventsQueue();
    io.ClearInputKeys();
    POINT cursor{};
    if (GetCursorPos(&cursor) && ScreenToClient(window, &cursor)) {
        io.AddMousePosEvent(static_cast<float>(cursor.x), static_cast<float>(cursor.y));
    }
}

// The messages kept from the game, with what the procedure answers for them:
// the keys a handler acted on, Alt+Enter in the hosted game (its switch
// between full screen and a window, which it cannot survive), and
// SC_KEYMENU (the window menu that Alt or F10 opens). Every other system
// command reaches the game: restoring a minimised game among them.
bool kept_from_game(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        result = 0;
        return run_key_handlers(message == WM_KEYDOWN ? KeyAction::KeyDown : KeyAction::KeyUp,
                                wparam);
    case WM_APPCOMMAND:
        result = TRUE;
        return on_app_command(GET_APPCOMMAND_LPARAM(lparam));
    case WM_SYSKEYDOWN:
        result = 1;
        return game_id == HOSTED_GAME && wparam == VK_RETURN && (lparam & ALT_CONTEXT_BIT) != 0;
    case WM_SYSCOMMAND:
        result = 1;
        return (wparam & SYSTEM_COMMAND_MASK) == SC_KEYMENU;
    default:
        return false;
    }
}

// Window thread: the keys and mouse buttons whose press the game got and
// whose release it has not, so that their release reaches it whatever the
// window takes meanwhile, and none stays down in the game.
bool game_key_down[256] = {};
unsigned game_buttons_down = 0;

bool is_mouse_input(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The input the shown control window takes (overlay/taken_input.h): the
// mouse's messages while it wants the mouse, the keys and typed text while a
// field takes text; never the release of what the game saw pressed.
bool taken_by_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                     const MouseButton& button) {
    if (button.index >= 0) {
        const unsigned bit = 1u << button.index;
        if (!button.down && (game_buttons_down & bit) != 0) {
            return false;
        }
        return window_takes_mouse_at(button.at);
    }
    if (is_mouse_input(message)) {
        // Where the message says the pointer is: the wheel's, on the screen.
        POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
            ScreenToClient(window, &at);
        }
        return window_takes_mouse_at(at);
    }
    switch (message) {
    case WM_KEYDOWN:
        return window_takes_key(static_cast<std::uint32_t>(wparam));
    case WM_KEYUP:
        return !game_key_down[wparam & 0xFF] && window_takes_key(static_cast<std::uint32_t>(wparam));
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_UNICHAR:
        return window_takes_keys();
    default:
        return false;
    }
}

void note_given_to_game(UINT message, WPARAM wparam, const MouseButton& button) {
    if (button.index >= 0) {
        const unsigned bit = 1u << button.index;
        game_buttons_down = button.down ? game_buttons_down | bit : game_buttons_down & ~bit;
    } else if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        game_key_down[wparam & 0xFF] = true;
    } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        game_key_down[wparam & 0xFF] = false;
    }
}

}  // namespace

void add_key_handler(KeyAction action, KeyHandler handler) {
    key_handlers[action].push_back(handler);
}

void install_input_hook() {
    if (key_handlers.empty()) {
        add_key_handler(KeyAction::KeyDown, on_toggle_key_down);
        add_key_handler(KeyAction::KeyUp, on_toggle_key_up);
        add_key_handler(KeyAction::KeyDown, on_media_key_down);
        add_key_handler(KeyAction::KeyUp, on_media_key_up);
    }
    const HWND window = game_window;
    const auto own = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
    if (own == nullptr || own == overlay_wndproc) {
        return;  // no window, or ours already
    }
    remember_previous(window, own);
    SetLastError(0);
    const auto replaced = reinterpret_cast<WNDPROC>(
        SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG>(overlay_wndproc)));
    if (replaced == nullptr && GetLastError() != 0) {
        forget_previous(window);  // not set: the window keeps its own
    } else if (replaced != own) {
        remember_previous(window, replaced);  // set by someone else in between
    }
}

void remove_input_hook(HWND window) {
    const WNDPROC previous = previous_wndproc(window);
    if (previous == nullptr ||
        reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)) != overlay_wndproc) {
        return;
    }
    SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG>(previous));
    forget_previous(window);
}

WNDPROC previous_wndproc(HWND window) {
    std::lock_guard hold(subclassed_lock);
    for (const Subclassed& entry : subclassed) {
        if (entry.window == window) {
            return entry.previous;
        }
    }
    return nullptr;
}

LRESULT CALLBACK overlay_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const WNDPROC previous = previous_wndproc(window);
    if (previous == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        // The window's last message: nothing of it may be kept.
        forget_previous(window);
        overlay_window_destroyed(window);
        return CallWindowProcW(previous, window, message, wparam, lparam);
    }
    if (message == WM_DESTROY) {
        // The game is likely quitting: the volume and the order it was left
        // at are kept.
        store_settings_soon();
    }
    if (message == WM_DEVICECHANGE) {
        pad_devices_changed();  // a pad plugged in or out
    }
    const MouseButton button = mouse_button_of(message, wparam, lparam);
    // Taken or not as Dear ImGui wanted it before this message, where it
    // puts the pointer.
    const bool taken = taken_by_window(window, message, wparam, lparam, button);
    if (button.index >= 0) {
        mouse_button_before_game(window, button);
    } else {
        tell_dear_imgui(window, message, wparam, lparam);
    }
    LRESULT kept = 0;
    if (kept_from_game(message, wparam, lparam, kept)) {
        return kept;
    }
    if (taken) {
        mouse_button_after_game(window, button);
        return 0;
    }
    note_given_to_game(message, wparam, button);
    // This procedure is a Unicode one; the call converts the message for the
    // game's procedure when that is an ANSI one (typed text, window titles).
    const LRESULT result = CallWindowProcW(previous, window, message, wparam, lparam);
    mouse_button_after_game(window, button);
    return result;
}

void overlay_input_without_message(UINT message, WPARAM wparam, LPARAM lparam) {
    const HWND window = game_window;
    if (window == nullptr) {
        return;
    }
    const MouseButton button = mouse_button_of(message, wparam, lparam);
    if (button.index >= 0) {
        mouse_button_before_game(window, button);
    } else {
        tell_dear_imgui(window, message, wparam, lparam);
    }
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
        run_key_handlers(message == WM_KEYDOWN ? KeyAction::KeyDown : KeyAction::KeyUp, wparam);
    }
}

void overlay_key_without_message(UINT virtual_key, UINT scan_code, bool extended, bool up) {
    // ToUnicode's flag that leaves the keyboard's dead-key state as it was:
    // the game may translate the same key itself.
    constexpr UINT KEEP_KEYBOARD_STATE = 0x4;
    LPARAM lparam = 1 | (static_cast<LPARAM>(scan_code & 0xFF) << 16);
    if (extended) {
        lparam |= LPARAM(1) << 24;
    }
    if (up) {
        lparam |= static_cast<LPARAM>(0xC0000000u);
    }
    overlay_input_without_message(up ? WM_KEYUP : WM_KEYDOWN, virtual_key, lparam);
    if (up || MapVirtualKeyW(virtual_key, MAPVK_VK_TO_CHAR) == 0) {
        return;  // no text: a release, or a key of no character (F11, the arrows)
    }
    BYTE state[256] = {};
    for (const int modifier : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL,
                               VK_RCONTROL, VK_MENU, VK_LMENU, VK_RMENU}) {
        state[modifier] = GetAsyncKeyState(modifier) < 0 ? 0x80 : 0;
    }
    state[VK_CAPITAL] = static_cast<BYTE>(GetKeyState(VK_CAPITAL) & 1);
    wchar_t text[8] = {};
    const int typed = ToUnicode(virtual_key, scan_code, state, text, 8, KEEP_KEYBOARD_STATE);
    for (int i = 0; i < typed; ++i) {
        overlay_input_without_message(WM_CHAR, text[i], lparam);
    }
}

void toggle_overlay() {
    bool hidden = overlay_hidden.load();
    while (!overlay_hidden.compare_exchange_weak(hidden, !hidden)) {
    }
    if (hidden) {
        ++shows;
        start_shown_input(game_window);
    }
}

void hide_overlay() { overlay_hidden.store(true); }

std::uint32_t overlay_shows() { return shows.load(); }

bool on_toggle_key_down(std::int32_t virtual_key) {
    if (virtual_key == TOGGLE_KEY && !toggle_key_held) {
        toggle_key_held = true;
        toggle_overlay();
    }
    return false;
}

bool on_toggle_key_up(std::int32_t virtual_key) {
    if (virtual_key == TOGGLE_KEY) {
        toggle_key_held = false;
    }
    return false;
}
