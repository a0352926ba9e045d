// The game's Raw Input. While the control window takes the mouse or keys
// (overlay/taken_input.h), the reports the game reads (GetRawInputData,
// GetRawInputBuffer) hold none of it: a mouse report keeps no button press,
// wheel or move, a key's press becomes the report of no key (VKey 0xFF,
// KEYBOARD_OVERRUN_MAKE_CODE, a release); the release of a key or button the
// game saw pressed stays. Where the game registered the mouse or the keyboard
// with RIDEV_NOLEGACY, its window gets no mouse or key messages: the overlay
// then takes its input from the reports the game reads, so that F11, the
// media keys, clicks and typing still work.
//
//   hook_raw_input();   // once, by bind_game_input_hooks
#pragma once

#include <windows.h>

#include <functional>

void hook_raw_input();

// Each report of a GetRawInputBuffer answer of `count` reports, in the layout
// of a 32-bit process's, or of one under WOW64 (64-bit headers, 8-byte
// alignment). `each` gets the report's type and its device's data (a
// RAWMOUSE, RAWKEYBOARD or RAWHID).
void for_each_buffered_report(void* buffer, UINT count, bool wow64,
                              const std::function<void(DWORD type, void* data)>& each);
