// The game's window made and served on a thread of its own, apart from the
// thread that renders into it, as some games run their message loop.
#pragma once

#include <windows.h>

// Calls create(width, height) on a new thread, which then runs the window's
// message loop for the rest of the process; returns the window once made.
HWND create_window_on_own_thread(HWND (*create)(int, int), int width, int height);

// Returns once the window's thread has handled every message posted to the
// window before the call.
void settle_window_thread(HWND window);
