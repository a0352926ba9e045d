#include "overlay/input_hook.h"

#include <imgui.h>

#include "overlay/game_window.h"
#include "overlay/media_keys.h"
#include "overlay/overlay_lock.h"
#include "player/player.h"

// Dear ImGui's backend leaves its declaration to the caller, to keep
// <windows.h> out of its header.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message,
                                                             WPARAM wparam, LPARAM lparam);

std::unordered_map<KeyAction, std::vector<KeyHandler>> key_handlers;
WNDPROC previous_wndproc = nullptr;
std::atomic<bool> overlay_hidden{true};
bool toggle_key_held = false;

namespace {

constexpr LPARAM ALT_CONTEXT_BIT = LPARAM(1) << 29;
constexpr WPARAM SYSTEM_COMMAND_BLOCK_MASK = 0xFF00;
// SC_KEYMENU, SC_RESTORE and their neighbours: they would take the game out
// of its window.
constexpr WPARAM SWALLOWED_SYSTEM_COMMANDS = 0xF100;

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

}  // namespace

void add_key_handler(KeyAction action, KeyHandler handler) {
    key_handlers[action].push_back(handler);
}

void install_input_hook() {
    add_key_handler(KeyAction::KeyDown, on_toggle_key_down);
    add_key_handler(KeyAction::KeyUp, on_toggle_key_up);
    add_key_handler(KeyAction::KeyDown, on_media_key_down);
    add_key_handler(KeyAction::KeyUp, on_media_key_up);
    previous_wndproc = reinterpret_cast<WNDPROC>(
        SetWindowLongW(game_window, GWL_WNDPROC, reinterpret_cast<LONG>(overlay_wndproc)));
}

LRESULT CALLBACK overlay_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Before the back ends are up the handler would use data not yet made.
    // While the control window is hidden, typed text is the game's (with no
    // frame to take it, Dear ImGui's queue of it would only grow), and so is
    // the cursor (Dear ImGui would hide it for the one it draws when shown).
    const bool games_alone = message == WM_CHAR || message == WM_SETCURSOR;
    if (overlay_ready.load() && !(games_alone && overlay_hidden.load())) {
        std::lock_guard hold(dear_imgui_lock);
        ImGui_ImplWin32_WndProcHandler(window, message, wparam, lparam);
    }
    switch (message) {
    case WM_KEYDOWN:
        if (run_key_handlers(KeyAction::KeyDown, wparam)) {
            return 0;
        }
        break;
    case WM_KEYUP:
        if (run_key_handlers(KeyAction::KeyUp, wparam)) {
            return 0;
        }
        break;
    case WM_APPCOMMAND:
        if (on_app_command(GET_APPCOMMAND_LPARAM(lparam))) {
            return TRUE;
        }
        break;
    case WM_SYSKEYDOWN:
        // Alt+Enter: the game's switch between full screen and a window.
        if (wparam == VK_RETURN && (lparam & ALT_CONTEXT_BIT) != 0) {
            return 1;
        }
        break;
    case WM_SYSCOMMAND:
        if ((wparam & SYSTEM_COMMAND_BLOCK_MASK) == SWALLOWED_SYSTEM_COMMANDS) {
            return 1;
        }
        break;
    case WM_DESTROY:
        // The game is likely quitting: the volume it was left at is kept.
        store_volume_soon();
        break;
    default:
        break;
    }
    // This procedure is a Unicode one; the call converts the message for the
    // game's procedure when that is an ANSI one (typed text, window titles).
    return CallWindowProcW(previous_wndproc, window, message, wparam, lparam);
}

bool on_toggle_key_down(std::int32_t virtual_key) {
    if (virtual_key == TOGGLE_KEY && !toggle_key_held) {
        toggle_key_held = true;
        overlay_hidden.store(!overlay_hidden.load());
    }
    return false;
}

bool on_toggle_key_up(std::int32_t virtual_key) {
    if (virtual_key == TOGGLE_KEY) {
        toggle_key_held = false;
    }
    return false;
}
