// What a player does to a game's window besides playing: minimise it (or
// leave with Alt+Tab), maximise it, click its taskbar button or double-click
// its title to restore it. Each comes to the game's procedure as the
// WM_SYSCOMMAND that the taskbar and the title bar send; with
// game_window_ways.system_commands the procedure gives it to DefWindowProc,
// which does it.
//
//   post_system_command(window, SC_MINIMIZE);
//   ... wait until window_state_is(window, WindowState::Minimized)
#pragma once

#include <windows.h>

enum class WindowState { Minimized, Maximized, Restored };

void post_system_command(HWND window, WPARAM command);

bool window_state_is(HWND window, WindowState state);
