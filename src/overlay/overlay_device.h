// The device and the window the overlay is set up on, one of each at a time.
//
// Every hooked frame names its source by a key that costs nothing to read (the
// Direct3D 9 device, the DXGI swap chain, the OpenGL device context). A key
// other than the overlay's has the source described (its window and device,
// through calls into the API), and:
// - the first source that presents sets the overlay up: the player, the
//   window procedure, Dear ImGui's context and both of its back ends;
// - a source that presents into another window than the game's is left
//   alone while the game's window is shown;
// - once the game's window is destroyed or hidden, the next source that
//   presents into a shown window moves the overlay there at once;
// - another device presenting into the game's window (a device or a swap
//   chain made again, a video player's) moves it there once the overlay's
//   source has stopped presenting: one frame of it without a frame of the
//   old source between.
// A move releases everything held for the old device or window first. The
// frames of a source that is not the overlay's take no lock of Dear ImGui.
// A render library's own presents (overlay/library_frames.h) are no frames.
//
//   if (overlay_takes_frame(device, d3d9_back_end.describe, false) && overlay_frame_due())
//       run_overlay_frame(device);
#pragma once

#include <windows.h>

#include "overlay/overlay_lock.h"
#include "overlay/render_back_end.h"

// The API of the render back end in use (overlay/render_back_end.h);
// render_none while there is none. Written under dear_imgui_lock.
extern RenderApi active_render_api;

using DescribeFrame = decltype(RenderBackEnd::describe);

// Whether the overlay is on the frame's source, after setting it up or moving
// it there when it should. `describe` runs only for a key other than the
// overlay's, or with `check`: a swap chain or device context may be made anew
// at the address of the old one, which only matters for a frame that draws.
// Any thread that presents; a source without a device starts the music on its
// window, and has no overlay.
bool overlay_takes_frame(void* key, DescribeFrame describe, bool check);

// Whether `key` names the overlay's source: a cheap test.
bool overlay_is_on(void* key);

// The source the back ends are set up on; all null before the set-up. Under
// dear_imgui_lock.
const FrameSource& overlay_source();

// Whether this frame runs an overlay frame: the overlay is set up and the
// control window or the toast shows. Cheap. Reads the pad first, whose
// chord may show the window (overlay/game_pad.h).
bool overlay_frame_due();

// The overlay lets go of the device it is on when that is one of `api` (and
// `only`, where given): the game is making another one, which a device the
// overlay holds would keep from it, or has let go of that one, of which the
// overlay's references are all that is left. The next source that presents
// into the game's window takes the overlay. Any thread, outside the lock.
void overlay_lets_go_of(RenderApi api, void* only = nullptr);

// The window thread's WM_NCDESTROY for the game's window: Dear ImGui's Win32
// back end lets go of it, and the next source that presents is taken.
void overlay_window_destroyed(HWND window);


// Dear ImGui's frame for the control window and the toast, laid out in the
// picture that the frame `key` presents, under the lock; the draw data to
// render, or null when there is nothing to draw or the overlay was let go of
// meanwhile.
ImDrawData* build_overlay_frame(void* key);

// The back end's new frame, Win32's and Dear ImGui's, in the picture of the
// frame `key` (overlay/picture_layout.h).
void begin_overlay_frame(void* key);
// EndFrame and Render; the draw data, or null when it holds nothing.
ImDrawData* end_overlay_frame();

// One overlay frame into the picture that the frame `key` presents, drawn by
// `render` (by default the back end's own), under the lock.
void run_overlay_frame(void* key, decltype(RenderBackEnd::render) render = nullptr);
