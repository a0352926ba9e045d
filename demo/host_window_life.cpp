/*
 * Posts window commands without waiting for their effect and reads the window's present state
 * back, so a caller polls for the change.
 */
#include "host_window_life.h"

void post_system_command(HWND window, WPARAM command) {
    PostMessageA(window, WM_SYSCOMMAND, command, 0);
}

bool window_state_is(HWND window, WindowState state) {
    switch (state) {
    case WindowState::Minimized: return IsIconic(window);
    case WindowState::Maximized: return IsZoomed(window);
    case WindowState::Restored: return !IsIconic(window) && !IsZoomed(window);
    }
    return false;
}
