// The script's mouse: moves, clicks and drags, played one frame at a time.
//
// Wine now and then puts its one cursor back in the middle of the screen while
// a program starts. A gesture therefore moves the cursor again until it
// holds, and presses and releases the button only where the script said.
#pragma once

#include <windows.h>

#include "host_script.h"

// Starts the gesture of a mouse, click, drag or wheel step; the script's next
// step waits until it is over.
void begin_mouse_step(HWND window, const ScriptStep& step);

// Plays the gesture under way one frame further; false once none is.
bool mouse_gesture_step();
