// The scenario steps that wait for the game to reach a state: something drawn
// at a point of the picture, a sound or a tone heard. Each wait is bounded,
// so that a state that never comes ends the scenario with a clear record
// instead of a hang.
//
//   note_step_begins(step);      // every step, as it begins
//   Wait wait = begin_wait(step);
//   ... every frame:
//   if (wait_is_over(wait, picture_or_null, clear_colour)) wait = {};
//   else if (wait_timed_out(wait)) ...
#pragma once

#include <windows.h>

#include <cstdint>

#include "host_render.h"
#include "host_script.h"

struct Wait {
    const ScriptStep* step = nullptr;  // null while not waiting
    DWORD deadline = 0;
    double tone_at_start = 0;          // other-tone's: 0 when none was heard
    std::uint64_t captured_at_start = 0;
    long pad_reads_at_start = 0;
};

// The game's window and its own procedure, for `subclassed` and the window's
// state; set again when the window is made anew.
void watch_window_procedure(HWND window, WNDPROC own);

// A step that acts on the game (a click, a key, a package, ...) notes the
// tone heard as it begins: the `other-tone` wait after it looks for another
// one. A click takes frames, and on a loaded machine the track it changes
// may be heard before the wait begins.
void note_step_begins(const ScriptStep& step);

Wait begin_wait(const ScriptStep& step);

// Whether the condition looks at the presented picture, which then has to be
// read back each frame.
bool wait_needs_picture(const Wait& wait);

// `picture` is the frame just presented, or null when it was not read back.
bool wait_is_over(const Wait& wait, const Picture* picture, const std::uint8_t clear_colour[3]);

bool wait_timed_out(const Wait& wait);
