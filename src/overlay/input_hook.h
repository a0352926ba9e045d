// The overlay's share of the game window's input. The window procedure of the
// game's window is replaced when the overlay takes the window: once the
// overlay's set-up is done (overlay/overlay_lock.h), Dear ImGui sees the
// input while the control window shows, in its input queue, afresh at each
// show: every key up, the mouse where it is (the mouse buttons go their own
// way, overlay/overlay_mouse.h). F11 shows and hides the control window (so
// does the pad, overlay/game_pad.h), the media keys drive the music
// (overlay/media_keys.h), the window's destruction has the settings stored
// at once (player/player.h). What the shown window takes never reaches the
// game (overlay/taken_input.h): the mouse's messages while Dear ImGui wants
// the mouse, the keys and typed text while a field takes text, though the
// release of a key or button the game saw pressed always does. Kept from
// the game besides: the media keys acted on, SC_KEYMENU, and Alt+Enter in
// the hosted game. Everything else reaches it, F11 included, converted for
// the game's own procedure where that is an ANSI one. When the window is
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

// The overlay's share of a message the game's window would have had, made
// from input that reached the game another way (its Raw Input, where it
// turned the window's own messages off): Dear ImGui, F11 and the media keys
// see it; the game is not given it. The thread that reads the game's input.
void overlay_input_without_message(UINT message, WPARAM wparam, LPARAM lparam);
// The same for a key pressed or released, by its virtual key and scan code:
// the key's messages, and the characters a press types.
void overlay_key_without_message(UINT virtual_key, UINT scan_code, bool extended, bool up);

// Shows or hides the control window; showing starts Dear ImGui's input
// afresh. Any thread.
void toggle_overlay();
void hide_overlay();

// How many times the control window was shown so far: a frame that sees it
// change knows the window was hidden since its last frame.
std::uint32_t overlay_shows();

// F11 pressed while not held: toggles the control window. Returns false.
bool on_toggle_key_down(std::int32_t virtual_key);
// F11 released: ends the hold. Returns false.
bool on_toggle_key_up(std::int32_t virtual_key);
