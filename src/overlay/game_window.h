// The game's window: found by the first frame of the overlay, then handed to
// the audio library and subclassed for the overlay's input. Null until then.
#pragma once

#include <windows.h>

extern HWND game_window;

// The process's main window: its first visible top-level window with no
// owner, message boxes, dialogs and the console left out. Null while there is
// none. For games whose frames the overlay cannot see.
HWND find_main_window();

// Whether the game is in full screen: its window is in front and covers its
// whole monitor, as an exclusive full-screen Direct3D game's does. Such a
// game minimises and loses its device when another window takes the front.
bool game_in_full_screen();
