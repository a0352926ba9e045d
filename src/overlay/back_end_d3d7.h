// Direct3D 7's back end (d3d7_back_end in overlay/render_back_end.h) draws
// just before the game presents its picture, into the surface that holds
// it, in a scene of its own on the game's device: the hooks of the primary
// surface's Flip and Blt name that surface first. DirectDraw tells no
// device's window: the overlay takes the game's main window.
//
//   d3d7_present_from(back_buffer);   // the Flip's back buffer, the Blt's source
//   run_overlay_frame(device);
#pragma once

#include <windows.h>

struct IDirect3DDevice7;
struct IDirectDrawSurface7;
struct IDirectDraw7;

// The surface that the frame about to be drawn presents. Set by the hooks
// before each overlay frame, on the thread that presents; no reference is
// kept.
void d3d7_present_from(IDirectDrawSurface7* surface);

// The device whose own scene is under way, for the EndScene hook to let
// through; null at other times.
IDirect3DDevice7* d3d7_device_in_overlay_scene();

// After a Release of `draw` that left `left` references: where the game has
// let go of the DirectDraw of the overlay's font texture, and those left are
// the texture's, the overlay lets go of it and the DirectDraw goes now. What
// is left then. From the Release hook, any thread.
ULONG d3d7_direct_draw_released(IDirectDraw7* draw, ULONG left);
