// Direct3D 9's back end (d3d9_back_end in overlay/render_back_end.h) draws at
// Present, into the back buffer of the device's swap chain 0, in a scene of
// its own. A device that presents some other way (its own swap chains, a
// wrapper) is drawn at EndScene instead, into the scene under way, when that
// scene's target is the back buffer: these are for that hook.
//
//   if (device != device_in_overlay_scene() && d3d9_renders_into_back_buffer(device))
//       run_overlay_frame(device, render_d3d9_in_scene);
#pragma once

#include <imgui.h>

struct IDirect3DDevice9;

// The device whose own scene is under way, for the EndScene hook to let
// through; null at other times.
IDirect3DDevice9* device_in_overlay_scene();

// Whether render target 0 is the back buffer of the device's swap chain 0,
// so that the scene ending is one of the presented picture and not of a
// texture.
bool d3d9_renders_into_back_buffer(IDirect3DDevice9* device);

// Draws into the scene under way, whatever its target.
void render_d3d9_in_scene(void* device, ImDrawData* draw_data);
