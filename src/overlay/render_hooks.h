// The overlay's way into the game's frames: one hooked method per render API
// (EndScene, Present or wglSwapBuffers). Its first call sets the overlay up
// (player, window procedure, Dear ImGui); every call draws one overlay frame
// and then runs the game's method. Beside them Reset (Direct3D 9) and
// ResizeBuffers (Direct3D 10 and 11) are hooked, to let go of what the
// overlay holds of the old buffers.
//
//   if (bind_render_hooks() != RenderBinding::bound) ...   // start-up thread
#pragma once

#include <windows.h>
#include <dxgi.h>

#include <cstdint>

#include "overlay/render_kit.h"

struct IDirect3DDevice9;
struct _D3DPRESENT_PARAMETERS_;

// Set by the first frame to the API whose detour ran; picks the backend.
// The first frame also sets game_window (overlay/game_window.h).
extern std::int32_t active_render_api;

enum class RenderBinding {
    bound,           // the first frame sets the overlay up and starts the player
    nothing_loaded,  // no render API's module is loaded (yet)
    cannot_draw,     // Direct3D 12 or Vulkan, or the hooks could not be placed
};

// Detects the render API (automatically) and binds its hooks; silent when
// nothing supported is loaded. A failing binding shows its message. The kit
// detects once per process: after one detection that succeeded, a second
// call answers cannot_draw.
RenderBinding bind_render_hooks();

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
HRESULT WINAPI resize_buffers_detour(IDXGISwapChain* swap_chain, UINT buffer_count, UINT width,
                                     UINT height, DXGI_FORMAT format, UINT flags);
BOOL WINAPI swap_buffers_detour(HDC device_context);

// One overlay frame: the backend's and Dear ImGui's new frame, then the end
// and the render of the draw data.
void begin_overlay_frame();
void end_overlay_frame();
