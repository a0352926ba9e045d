// The game's window: made by the host, with the game's own procedure, which
// records what reaches it (keys, system commands, application commands, typed
// text) for the report.
//
//   game_window_ways.system_commands = true;     // before the window is made
//   HWND window = create_game_window(800, 600);
//   post_key(window, VK_F11, true);
#pragma once

#include <windows.h>

#include <atomic>

// Ways of real games' window procedures that the host can take on.
struct GameWindowWays {
    // System commands go to DefWindowProc, which minimises, maximises and
    // restores the window; otherwise the procedure keeps them, as a game
    // that keeps its window as it is.
    bool system_commands = false;
    // The procedure takes the mouse capture at a press of the left button
    // and lets go of it at its release (host_capture.h).
    bool capture_mouse = false;
    // Keys, typing and the mouse come through the system (SendInput), as a
    // player's do, instead of as messages posted to the window.
    bool real_input = false;
    // A pop-up over the whole screen, whatever size is asked (host_exclusive.h).
    bool full_screen = false;
};
extern GameWindowWays game_window_ways;

// Set when the window is asked to close.
extern std::atomic<bool> quit_requested;

LRESULT CALLBACK game_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A new game window of `width` by `height` client pixels, shown and in front;
// null when it cannot be made.
HWND create_game_window(int width, int height);

// The window made `width` by `height` client pixels.
void resize_game_window(HWND window, int width, int height);

// A key's press or release, as the system sends it: with Alt held the keys
// are system keys, and repeats and releases carry their bits. With
// real_input, the system itself sends it.
void post_key(HWND window, unsigned key, bool down);

// A key or mouse input through the system (SendInput), as a player's.
void send_key_input(unsigned key, bool down);
void send_mouse_input(DWORD flags, DWORD data = 0);
