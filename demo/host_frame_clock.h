// The game's frames as the host's other threads see them: a count of the
// frames presented, and a wait for the next ones, for what watches the game
// from aside (a message box over it, a window procedure on a thread of its
// own).
#pragma once

#include <windows.h>

// The render loop, after each frame.
void frame_presented();

// Whether `count` more frames are presented within `bound_ms`.
bool wait_for_frames(int count, DWORD bound_ms);
