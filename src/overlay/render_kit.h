// Finds the render APIs loaded in the process and the addresses of their
// methods, and hooks a method by its place in an API's method table. Each API
// is detected on its own, so that a game with several render libraries loaded
// (a video player's, a tool's) gets every one of them hooked.
//
//   if (render_kit_detect(render_d3d9) == kit_ok)
//       render_kit_bind(render_d3d9, 42, &original_end_scene, &my_end_scene);  // hooked and on
//
// The tables, per API, from index 0:
//   Direct3D 9   119: the methods of IDirect3DDevice9
//   Direct3D 10  117: IDXGISwapChain's 18, then ID3D10Device's 98, then
//                     IDXGISwapChain1::Present1 (null where DXGI lacks it)
//   Direct3D 11  206: IDXGISwapChain's 18, ID3D11Device's 43, ID3D11DeviceContext's 144,
//                     then IDXGISwapChain1::Present1 (null where DXGI lacks it)
//   OpenGL       337: opengl32.dll's 336 OpenGL 1.1 functions by name, then wglSwapBuffers
//   Direct3D 8    97: the methods of IDirect3DDevice8
//   Direct3D 7   223: the methods of IDirectDrawSurface7 (49), of IDirect3DDevice7 on a
//                     DirectDraw that sets up the FPU and on one that preserves it (49
//                     each: ddraw.dll may give each its own), of the older
//                     IDirect3DDevice3 (42) and IDirect3DDevice2 (33), then
//                     IDirectDraw7::Release; a device's entries are null where none
//                     could be made
#pragma once

#include <cstdint>
#include <vector>

enum RenderApi : std::int32_t {
    render_none = 0,
    render_d3d9 = 1,
    render_d3d10 = 2,
    render_d3d11 = 3,
    render_d3d12 = 4,   // detected, not supported
    render_opengl = 5,
    render_vulkan = 6,  // detected, not supported
    render_auto = 7,    // render_kit_detect only
    render_d3d8 = 8,
    render_d3d7 = 9,    // Direct3D 7 and older, on ddraw.dll
};
constexpr int RENDER_API_COUNT = 10;

enum RenderKitStatus : std::int32_t {
    kit_ok = 0,
    kit_already_initialized = 1,  // this API's table was read before
    kit_unknown_error = -1,     // the throwaway device was refused; a later call tries again
    kit_not_supported = -2,     // Direct3D 12, Vulkan, or an unknown API
    kit_module_not_found = -3,  // the API's module is not loaded
    kit_not_initialized = -4,   // render_kit_bind before a successful detection of the API
    kit_hook_failed = -5,       // the hook could not be created or turned on
    kit_bad_index = -6,         // past the end of the method table, or an entry without a method
};

// Reads the method table of `api`, once per API, from throwaway devices made
// with its module. With render_auto the first of d3d9.dll, d3d10.dll (with
// dxgi.dll), d3d11.dll, d3d12.dll, d3d8.dll, ddraw.dll, opengl32.dll,
// vulkan-1.dll loaded in the process is taken (Wine's Direct3D modules load
// opengl32.dll). The module is loaded once more first, which waits until a
// load under way on another thread has finished its initialisation, and stays
// loaded: its code is about to be hooked. A refused device is not remembered,
// so that the next call tries again. Brings the hooking engine up too.
RenderKitStatus render_kit_detect(RenderApi api);

// The method table of `api` (Direct3D 9 or 8) read from a device the game
// made, where the game is known to refuse a device of the kit's own (a game
// in exclusive full screen): kit_ok, kit_already_initialized, or
// kit_not_supported for another API.
RenderKitStatus render_kit_take_table(RenderApi api, void* game_device);

// Whether this thread is making the kit's own throwaway devices now (a
// hook of the device creation lets them by).
bool render_kit_making_devices();

// The first of those modules loaded in the process now, as automatic
// detection would pick it, without detecting anything; render_none when none
// is. Cheap: a few module look-ups.
RenderApi render_kit_loaded_api();

// Whether the module of `api` (for Direct3D 10, both of its modules) is
// loaded now.
bool render_kit_module_loaded(RenderApi api);

// The API of the last successful detection; render_none before.
RenderApi render_kit_api();

// Hooks the method at `index` of the table of `api` with `detour`, stores the
// way to the original in `original` and turns the hook on at once.
RenderKitStatus render_kit_bind(RenderApi api, std::uint16_t index, void** original,
                                void* detour);

// The method table of `api`; empty before its successful detection.
const std::vector<void*>& render_kit_methods(RenderApi api);
