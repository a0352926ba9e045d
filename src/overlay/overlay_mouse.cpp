/*
 * Turns mouse button messages into Dear ImGui input events and holds the mouse capture while a
 * press lasts. Each message is decoded once, then passed through one step before the game's
 * procedure and one after it. The first step updates a bit mask of held buttons, which the second
 * reads to decide on the capture, so their order matters.
 */
#include "overlay/overlay_mouse.h"

#include <windowsx.h>

#include <imgui.h>

#include <mutex>

#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_lock.h"

namespace {

// Window thread only: the buttons Dear ImGui saw pressed and not yet
// released, and whether the capture was taken for it.
unsigned buttons_seen_down = 0;
bool capture_taken = false;

void tell_dear_imgui(HWND window, MouseButton button) {
    std::lock_guard hold(dear_imgui_lock);
    // Tested again under the lock: the overlay may have let go of its window since the caller's
    // unlocked test.
    if (overlay_ready.load() && window == game_window) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(static_cast<float>(button.at.x), static_cast<float>(button.at.y));
        io.AddMouseButtonEvent(button.index, button.down);
    }
}

}  // namespace

MouseButton mouse_button_of(UINT message, WPARAM wparam, LPARAM lparam) {
    const int x_button = GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4;
    MouseButton button;
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: button = {0, true}; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: button = {1, true}; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: button = {2, true}; break;
    case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: button = {x_button, true}; break;
    case WM_LBUTTONUP: button = {0, false}; break;
    case WM_RBUTTONUP: button = {1, false}; break;
    case WM_MBUTTONUP: button = {2, false}; break;
    case WM_XBUTTONUP: button = {x_button, false}; break;
    default: return {};
    }
    // The signed macros matter under capture: 5 pixels left of the client area must give -5, not
    // 65531.
    button.at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    return button;
}

void mouse_button_before_game(HWND window, MouseButton button) {
    if (button.index < 0) {
        return;
    }
    const unsigned bit = 1u << button.index;
    if (button.down) {
        if (!overlay_ready.load() || overlay_hidden.load()) {
            return;
        }
        buttons_seen_down |= bit;
    } else {
        // Visibility is not tested here, so hiding the window in mid-press leaves no button stuck
        // down.
        if ((buttons_seen_down & bit) == 0) {
            return;
        }
        buttons_seen_down &= ~bit;
    }
    tell_dear_imgui(window, button);
}

void mouse_button_after_game(HWND window, MouseButton button) {
    if (button.index < 0) {
        return;
    }
    if (button.down) {
        // Only where the game took none: its own capture stays untouched.
        const unsigned bit = 1u << button.index;
        // Only the first button held takes the capture: left then right makes the mask 3, which
        // differs from right's bit 2.
        if (buttons_seen_down == bit && !capture_taken && GetCapture() == nullptr) {
            SetCapture(window);
            capture_taken = true;
        }
    } else if (buttons_seen_down == 0 && capture_taken) {
        // Cleared even if another window has taken the capture since, so that the next press can
        // take it again.
        capture_taken = false;
        if (GetCapture() == window) {
            ReleaseCapture();
        }
    }
}
