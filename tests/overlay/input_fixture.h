// Real input for the tests of what the game's input is given: a game window
// in front with the keyboard's focus, and keys and mouse buttons sent as the
// system sends a player's (SendInput), so that they reach the window's
// messages, the key state, Raw Input and DirectInput alike.
//
//   HWND window = make_window_in_front(procedure);
//   send_key('A', true);
//   take_messages_until([] { return GetKeyState('A') < 0; });
#pragma once

#include <windows.h>

#include <functional>

// A shown top-level window of its own class with `procedure` (DefWindowProc
// where null), once it is the foreground window with the focus.
HWND make_window_in_front(WNDPROC procedure = nullptr);

void send_key(WORD virtual_key, bool down);
// MOUSEEVENTF_* flags; a move of a few pixels at most, which the system's
// pointer acceleration leaves as it is.
void send_mouse(DWORD flags, LONG dx = 0, LONG dy = 0);

// Dispatches this thread's messages until `done` holds, for 10 s at most;
// whether it came to hold.
bool take_messages_until(const std::function<bool()>& done);
