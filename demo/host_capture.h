// A game that drags with the mouse: its procedure takes the mouse capture at
// a press of the left button and lets go of it at the release, and a lost
// capture cancels its drag. What it sees goes into the report:
//   button-up <captured|not-captured>   the capture at its own button-up
//   capture-changed                     a WM_CAPTURECHANGED
//   frame-wait <ok|timeout>             with its window on a thread of its
//                                       own, at a lost capture it waits for
//                                       the render thread's next frame, as a
//                                       game that hands input to its frames
//                                       does: a timeout is a hang
#pragma once

#include <windows.h>

// Whether the window's procedure runs on a thread of its own, apart from the
// render loop; set before the window is made.
void capture_on_window_thread(bool apart);

// Called by the game's procedure with each message.
void note_capture_message(HWND window, UINT message);
