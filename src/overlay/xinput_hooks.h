// The game's XInput while the control window shows: every pad that is
// connected reads as connected with nothing pressed, its packet number going
// on, and no keystroke comes; once the window hides the game reads the pads
// as they are, under a new packet number, so that what is still held counts
// again. Every XInput DLL the game has loaded, now or later, is hooked:
// XInputGetState, ordinal 100 (XInputGetStateEx, which also reports the
// Guide button) and XInputGetKeystroke where the DLL has them. The plug-in's
// own reads get the pads as they are.
//
//   hook_loaded_xinput_modules();                 // at each DLL the game loads
//   if (XInputGetStateFunction read = xinput_reader()) read(0, &state);   // the plug-in's
#pragma once

#include <windows.h>
#include <xinput.h>

// The DLLs, newest first.
constexpr const char* XINPUT_MODULES[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll",
                                          "xinput1_2.dll", "xinput1_1.dll"};

using XInputGetStateFunction = DWORD(WINAPI*)(DWORD user, XINPUT_STATE* state);

// Hooks each XInput DLL loaded now and not hooked yet, and keeps it loaded;
// true when it hooked one. One thread at a time.
bool hook_loaded_xinput_modules();

// XInputGetState for the plug-in's own reads, the real one: of the newest
// XInput DLL the game has loaded, or else of one the plug-in loads (and keeps)
// for itself; null where there is none. May load a DLL: not on a game's
// thread.
XInputGetStateFunction xinput_reader();
