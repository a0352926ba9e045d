// The overlay's way into the game's frames: one hooked method per render API
// (EndScene, Present or wglSwapBuffers). Its first call sets the overlay up
// (player, window procedure, Dear ImGui); every call draws one overlay frame
// and then runs the game's method.
//
//   bind_render_hooks();   // start-up thread: detect the API and hook it
#pragma once

#include <windows.h>

#include <cstdint>

#include "overlay/render_kit.h"

struct IDirect3DDevice9;
struct _D3DPRESENT_PARAMETERS_;
struct IDXGISwapChain;

// Set by the first frame to the API whose detour ran; picks the backend.
// The first frame also sets game_window (overlay/game_window.h).
extern std::int32_t active_render_api;

// Detects the render API (automatically) and binds its hooks; silent when
// nothing supported is loaded. A failing binding shows its message.
void bind_render_hooks();

// The binding operations; each answers whether its hooks are in place.
bool hook_d3d9();
bool hook_d3d10();
bool hook_d3d11();
bool hook_opengl();

// The detours, in the conventions of the methods they replace.
HRESULT WINAPI end_scene_detour(IDirect3DDevice9* device);
HRESULT WINAPI reset_detour(IDirect3DDevice9* device, _D3DPRESENT_PARAMETERS_* parameters);
HRESULT WINAPI present_detour_d3d10(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags);
HRESULT WINAPI present_detour_d3d11(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags);
BOOL WINAPI swap_buffers_detour(HDC device_context);

// One overlay frame: the backend's and Dear ImGui's new frame, then the end
// and the render of the draw data.
void begin_overlay_frame();
void end_overlay_frame();
