// What the shown control window takes from the game, so that nothing the
// player does in it also drives the game:
// - the pad, all of it, while the window shows;
// - the mouse while Dear ImGui wants it: the pointer over the window, or a
//   menu open (a click anywhere then closes it), or a press on the window
//   held. Where the pointer is, is asked at the moment of the input (the
//   message's place, the cursor's), not taken from the last frame: a click
//   that follows the pointer onto the window, or off it, before the next
//   frame goes where the pointer is;
// - the keys while a field takes text (the Playlist's filter), all but F11,
//   the media keys and the system's own (Alt, the Windows keys).
// Each frame of the window publishes what Dear ImGui wants, and where its
// parts lie; the game's ways of reading its input (the window procedure, the
// key state, XInput, DirectInput, Raw Input, WinMM's joystick) ask here what
// to leave out. The plug-in's own calls into those functions get the truth:
// a hook passes a call that comes from the plug-in's code straight through.
//
//   publish_taken_input(menu_open || press_held, io.WantTextInput, areas, count);  // each frame
//   if (window_takes_key(VK_RETURN)) ...                              // any thread
//   if (called_from_plugin(__builtin_return_address(0))) return real(...);
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Any thread; cheap (a flag or two; the mouse's, a look at the cursor while
// the window shows). False at once when the window hides.
bool window_takes_pad();
bool window_takes_mouse();  // with the pointer where the cursor is now
bool window_takes_keys();
// With the pointer at `at`, in the game window's client area.
bool window_takes_mouse_at(POINT at);

// Whether the window takes this virtual key now: a mouse button's key while
// it takes the mouse; any other key but F11, the media keys, Alt and the
// Windows keys while it takes the keys.
bool window_takes_key(std::uint32_t virtual_key);
// The same for a key's scan code as DirectInput numbers it (DIK_*: the scan
// code, 0x80 added for an extended key).
bool window_takes_scan_code(std::uint32_t scan_code);

// The control window's frame, render thread: whether the window takes the
// mouse wherever the pointer is, whether it takes the keys, and the places
// where it takes the pointer besides (its parts as the frame laid them out,
// in the game window's client area; the first MOST_MOUSE_AREAS). A hidden
// window takes nothing, whatever was published last.
constexpr std::size_t MOST_MOUSE_AREAS = 16;
void publish_taken_input(bool mouse, bool text, const RECT* areas = nullptr,
                         std::size_t area_count = 0);

// Whether the code at `address` (a return address) is the plug-in's.
bool called_from_plugin(const void* address);
