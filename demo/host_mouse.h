// The script's mouse: moves, clicks and drags, played one frame at a time.
//
// Wine now and then puts its one cursor back in the middle of the screen while
// a program starts. A gesture therefore moves the cursor again until it
// holds, and presses and releases the button only where the script said.
#pragma once

#include <windows.h>

// Each starts a gesture; the script's next step waits until it is over.
void begin_mouse_move(HWND window, POINT to);
void begin_click(HWND window, POINT at);
// Pressed at `from`, moved to `to`, released there.
void begin_drag(HWND window, POINT from, POINT to);

// Plays the gesture under way one frame further; false once none is.
bool mouse_gesture_step();
