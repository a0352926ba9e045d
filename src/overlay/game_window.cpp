/*
 * Looks up the game's window among the desktop's and tells whether the game fills its monitor. The
 * search takes the first window that passes the callback's tests; the full-screen check starts
 * from the foreground window instead and does not use game_window.
 */
#include "overlay/game_window.h"

#include <cstring>

HWND game_window = nullptr;

namespace {

BOOL CALLBACK take_if_main_window(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != nullptr || window == GetConsoleWindow()) {
        return TRUE;
    }
    // Message boxes (ours among them, shown without an owner) are dialogs.
    char class_name[8] = {};
    // Longer names are cut to seven characters, which still cannot equal the six of the dialog
    // class.
    GetClassNameA(window, class_name, sizeof class_name);
    if (std::strcmp(class_name, "#32770") == 0) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    // Ends the enumeration, so the first match stays. EnumWindows then returns FALSE too, hence
    // only `found` tells the outcome.
    return FALSE;
}

}  // namespace

HWND find_main_window() {
    HWND found = nullptr;
    EnumWindows(take_if_main_window, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool game_in_full_screen() {
    const HWND window = GetForegroundWindow();
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (window == nullptr || process != GetCurrentProcessId() || !IsWindowVisible(window) ||
        IsIconic(window)) {
        return false;
    }
    RECT rect{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // A window reaching past the edges counts as well; one that stops at the taskbar does not, as
    // rcMonitor is the whole monitor.
    return GetWindowRect(window, &rect) &&
           GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) &&
           rect.left <= monitor.rcMonitor.left && rect.top <= monitor.rcMonitor.top &&
           rect.right >= monitor.rcMonitor.right && rect.bottom >= monitor.rcMonitor.bottom;
}
