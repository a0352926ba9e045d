// The mouse buttons for Dear ImGui, handled here rather than by its Win32
// back end. The back end takes the mouse capture at a press and lets go of it
// at the release, before the game's own procedure sees the message and under
// the overlay's lock: the game lost its capture before its own button-up, and
// the WM_CAPTURECHANGED that this sent reached its procedure with the lock
// held, where a game that waits for its render thread hung. Here:
// - while the control window is hidden, Dear ImGui sees no press and takes
//   no capture; the release of a press it saw still reaches it;
// - while shown, a press takes the capture for Dear ImGui after the game's
//   procedure has seen it, and only where no window has it then (a game that
//   captures the mouse itself sees no capture call of ours); it is let go of
//   after the game's procedure has seen the release, if it is still ours;
// - no capture call is made under the lock.
// Dear ImGui gets each press and release in its input queue, with the place
// the message names first: a click that begins and ends between two frames
// is still a click.
//
//   const MouseButton button = mouse_button_of(message, wparam, lparam);
//   mouse_button_before_game(window, button);
//   LRESULT result = CallWindowProcW(game_procedure, window, message, wparam, lparam);
//   mouse_button_after_game(window, button);
#pragma once

#include <windows.h>

struct MouseButton {
    int index = -1;  // Dear ImGui's: 0 left, 1 right, 2 middle, 3 and 4 the X buttons; -1 none
    bool down = false;
    POINT at{};      // where, in the window's client area
};

// The button a message presses (a double click counts as a press) or
// releases, and where; index -1 for any other message.
MouseButton mouse_button_of(UINT message, WPARAM wparam, LPARAM lparam);

// Window thread. Both do nothing for index -1.
void mouse_button_before_game(HWND window, MouseButton button);
void mouse_button_after_game(HWND window, MouseButton button);
