// The overlay's way into the game's frames: the methods each render API calls
// once per presented picture, hooked for every API the game has loaded, or
// loads later, that the overlay can draw into (a game may have several: a
// video player's, a tool's). Each frame tells the overlay where it comes from
// (overlay/overlay_device.h): the first sets the overlay up, and the game's
// own method always runs, once, with its result returned.
// - Direct3D 9: EndScene sets up; Present draws, in a scene of the overlay's
//   own, so that one overlay frame is drawn per presented picture and none
//   into the textures that games render in scenes of their own. A device
//   that presents some other way is drawn at the EndScenes whose target is
//   the back buffer. Reset lets go of the back end's objects around the
//   game's reset.
// - Direct3D 10 and 11: IDXGISwapChain::Present and IDXGISwapChain1::Present1,
//   one hook each for both where their swap chains share the methods; a
//   test present draws nothing.
// - OpenGL: wglSwapBuffers.
// - Direct3D 8: as Direct3D 9 (render_hooks_d3d8.cpp).
// - Direct3D 7: IDirect3DDevice7::EndScene finds the device; the Flip of a
//   primary surface or the Blt into one draws (render_hooks_d3d7.cpp). The
//   older devices and DirectDraw alone are told of in the log.
// Through a wrapper the game's calls reach the render API the wrapper shows,
// and the wrapper's own calls the API it draws with: the second are a
// render library's own frames (overlay/library_frames.h), let through.
//
//   bind_render_hooks();             // start-up thread, then the render watch
#pragma once

#include <windows.h>

#include <cstdint>

#include "overlay/render_kit.h"

struct IDirect3DDevice9;
struct _D3DPRESENT_PARAMETERS_;
// Declared, not included: the files of Direct3D 8 and 7 include this, and
// their headers and DXGI's cannot be in one file.
struct IDXGISwapChain;
struct IDXGISwapChain1;
struct DXGI_PRESENT_PARAMETERS;

struct RenderBinding {
    bool bound = false;      // some API's hooks are in place, from this call or an earlier one
    bool try_again = false;  // an API's throwaway device was refused: a later call tries again
};

// Binds the hooks of every supported render API loaded now and not bound
// yet; silent for what is not loaded. An API whose throwaway device is
// refused (a game switching to full screen at that moment) is tried again
// by later calls, MAX_DETECTION_TRIES times in all. Direct3D 9 and 8 make no
// throwaway device while the game is in full screen: the game's own next
// device gives their methods (overlay/d3d9_creation.h, d3d8_creation.h). A binding that fails
// shows its message, once. Any thread, one at a time.
RenderBinding bind_render_hooks();

// The methods of `api` (Direct3D 9 or 8) read from a device the game has
// just made, where they are not known yet, and its hooks bound where they
// are not yet, once the start-up has begun the binding (before, only the
// methods are kept for it).
void bind_hooks_from(RenderApi api, void* device);

constexpr int MAX_DETECTION_TRIES = 5;

// Another program's hook of a render method (an overlay's, a frame
// counter's) that later puts back the bytes it had saved removes ours with
// it: each frame, and the render watch now and then, checks that every
// render hook's jump is still in place (one compare each) and puts back one
// whose jump the function's own code has replaced. Any thread.
void keep_render_hooks_in_place();

// The binding operations; each answers whether its hooks are in place.
bool hook_d3d9();
bool hook_d3d10();
bool hook_d3d11();
bool hook_opengl();
bool hook_d3d8();  // render_hooks_d3d8.cpp
bool hook_d3d7();  // render_hooks_d3d7.cpp

// For the binding operations: hooks the method at `index` of the table of
// `api` and records it for keep_render_hooks_in_place; whether it is in
// place. And a binding's result, with `message` shown once where it failed.
bool bind_render_method(RenderApi api, std::uint16_t index, void** original, void* detour);
bool report_binding(bool bound, const char* message);

// The detours, in the conventions of the methods they replace.
HRESULT WINAPI end_scene_detour(IDirect3DDevice9* device);
HRESULT WINAPI present_detour_d3d9(IDirect3DDevice9* device, const RECT* source,
                                   const RECT* destination, HWND window,
                                   const RGNDATA* dirty_region);
HRESULT WINAPI reset_detour(IDirect3DDevice9* device, _D3DPRESENT_PARAMETERS_* parameters);
HRESULT WINAPI present_detour_d3d10(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags);
HRESULT WINAPI present_detour_d3d11(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags);
HRESULT WINAPI present1_detour(IDXGISwapChain1* swap_chain, UINT sync_interval, UINT flags,
                               const DXGI_PRESENT_PARAMETERS* parameters);
BOOL WINAPI swap_buffers_detour(HDC device_context);
