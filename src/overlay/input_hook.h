// The overlay's share of the game window's input. The window procedure of the
// game's window is replaced when the overlay takes the window: once the
// overlay's set-up is done (overlay/overlay_lock.h), Dear ImGui sees the
// input while the control window shows, in its input queue, afresh at each
// F11 that shows it: every key up, the mouse where it is (the mouse buttons
// go their own way, overlay/overlay_mouse.h), F11 shows and
// hides the control window, the media keys drive the music
// (overlay/media_keys.h), the window's destruction has the settings stored
// at once (player/player.h), and every message but Alt+Enter, SC_KEYMENU and the
// media keys acted on still reaches the game, F11 included, converted for the
// game's own procedure where that is an ANSI one. When the window is
// destroyed, the overlay lets go of it (overlay/overlay_device.h).
//
//   game_window = window;
//   install_input_hook();                  // each window the overlay takes
//   if (!overlay_hidden.load()) ...        // the control window, every frame
//   remove_input_hook(window);             // a window the overlay leaves
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The kind of key message a handler is run for.
enum class KeyAction : std::uint8_t {
    KeyDown = 0,  // WM_KEYDOWN
    KeyUp = 1,    // WM_KEYUP
};

// Takes the virtual-key code (the message's wParam); true keeps the key
// message from the game.
using KeyHandler = bool (*)(std::int32_t virtual_key);

constexpr std::int32_t TOGGLE_KEY = VK_F11;

// Handlers of each kind in the order they were added. Filled before the first
// window procedure is set and only read afterwards, so it needs no lock.
extern std::unordered_map<KeyAction, std::vector<KeyHandler>> key_handlers;

// True while the control window is hidden, as it is at start. Written on the
// window's thread, read by the control window on the render thread.
extern std::atomic<bool> overlay_hidden;

// True from a press of F11 until its release: auto-repeat of a held key
// toggles nothing. Touched on the window's thread only.
extern bool toggle_key_held;

void add_key_handler(KeyAction action, KeyHandler handler);

// The first time, registers the F11 and media key handlers; then subclasses
// game_window. The window's own procedure is kept before the new one is set,
// so that a message the window's thread dispatches in between reaches it.
void install_input_hook();

// The window's own procedure back, where ours is still the one set; where
// another procedure was set over ours since, ours stays in its chain and
// passes everything on.
void remove_input_hook(HWND window);

// The procedure `window` had before ours, or null where ours is not set.
WNDPROC previous_wndproc(HWND window);

LRESULT CALLBACK overlay_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// F11 pressed while not held: toggles overlay_hidden. Returns false.
bool on_toggle_key_down(std::int32_t virtual_key);
// F11 released: ends the hold. Returns false.
bool on_toggle_key_up(std::int32_t virtual_key);
