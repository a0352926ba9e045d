// Finds the render API the game uses and the addresses of its methods, and
// hooks one of them by its place in the method table.
//
//   if (render_kit_detect(render_auto) == kit_ok && render_kit_api() == render_d3d9)
//       render_kit_bind(42, &original_end_scene, &my_end_scene);   // hooked and on
//
// The tables, per API, from index 0:
//   Direct3D 9   119: the methods of IDirect3DDevice9
//   Direct3D 10  116: IDXGISwapChain's 18, then ID3D10Device's 98
//   Direct3D 11  205: IDXGISwapChain's 18, ID3D11Device's 43, ID3D11DeviceContext's 144
//   OpenGL       337: opengl32.dll's 336 OpenGL 1.1 functions by name, then wglSwapBuffers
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
};

enum RenderKitStatus : std::int32_t {
    kit_ok = 0,
    kit_already_initialized = 1,
    kit_unknown_error = -1,     // the throwaway device could not be made
    kit_not_supported = -2,     // Direct3D 12, Vulkan, or an unknown API
    kit_module_not_found = -3,  // the API's module is not loaded
    kit_not_initialized = -4,   // render_kit_bind before a successful detection
    kit_hook_failed = -5,       // the hook could not be created or turned on
    kit_bad_index = -6,         // past the end of the method table
};

// Once per process. With render_auto the first of d3d9.dll, d3d10.dll (with
// dxgi.dll), d3d11.dll, d3d12.dll, opengl32.dll, vulkan-1.dll loaded in the
// process decides. Brings the hooking engine up too.
RenderKitStatus render_kit_detect(RenderApi api);

// The first of those modules loaded in the process now, as automatic
// detection would pick it, without detecting anything; render_none when none
// is. Cheap: a few module look-ups.
RenderApi render_kit_loaded_api();

// The API of the last successful detection; render_none before.
RenderApi render_kit_api();

// Hooks the method at `index` with `detour`, stores the way to the original in
// `original` and turns the hook on at once.
RenderKitStatus render_kit_bind(std::uint16_t index, void** original, void* detour);

// The detected API's method table; empty before a successful detection.
const std::vector<void*>& render_kit_methods();
