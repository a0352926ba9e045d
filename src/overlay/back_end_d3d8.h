// Direct3D 8's back end (d3d8_back_end in overlay/render_back_end.h) draws at
// Present, into the back buffer, in a scene of its own, as Direct3D 9's
// does. A device that presents some other way (its own swap chains) is drawn
// at EndScene instead, into the scene under way, when that scene's target is
// the back buffer: these are for that hook.
//
//   if (device != d3d8_device_in_overlay_scene() && d3d8_renders_into_back_buffer(device))
//       run_overlay_frame(device, render_d3d8_in_scene);
#pragma once

#include <windows.h>

#include <imgui.h>

struct IDirect3DDevice8;

// The device whose own scene is under way, for the EndScene hook to let
// through; null at other times.
IDirect3DDevice8* d3d8_device_in_overlay_scene();

// Whether the render target is the back buffer, so that the scene ending is
// one of the presented picture and not of a texture.
bool d3d8_renders_into_back_buffer(IDirect3DDevice8* device);

// Draws into the scene under way, whatever its target.
void render_d3d8_in_scene(void* device, ImDrawData* draw_data);

// After a Release of `device` that left `left` references: where the game
// has let go of the overlay's device, and those left are the overlay's, the
// overlay lets go of them and the device goes now; a device gone is
// forgotten. What is left then. From the Release hook, any thread.
ULONG d3d8_device_released(IDirect3DDevice8* device, ULONG left);
