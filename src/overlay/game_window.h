// The game's window: found by the first frame of the overlay, then handed to
// the audio library and subclassed for the overlay's input. Null until then.
#pragma once

#include <windows.h>

extern HWND game_window;
