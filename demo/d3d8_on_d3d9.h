// The tests' stand-in for a wrapper that draws a Direct3D 8 game with
// Direct3D 9 (as d3d8to9 and dxwrapper do, and Windows' own Direct3D 8 on
// some versions): a d3d8.dll whose IDirect3D8, device, surfaces and
// textures forward the calls the demo host and the overlay make to a
// Direct3D 9 device; the rest of the interface refuses. Put beside the host
// as its d3d8.dll (with Wine told to take it: d3d8=n).
//
// It counts, on its Direct3D 9 device, whatever calls them: the scenes begun
// between two presents and the indexed draws (which only Direct3D 9's back
// end of the overlay makes; the game draws nothing, and Direct3D 8's back
// end draws through the wrapper, unindexed). Its export, for the report:
//   void WINAPI wrapper_counts(int* most_scenes_per_present, int* indexed_draws);
//
// These are its Direct3D 9 side (d3d8_on_d3d9_nine.cpp), apart from its
// Direct3D 8 side (d3d8_on_d3d9.cpp): d3d8.h and d3d9.h cannot be in one
// file. Objects are IUnknown pointers of Direct3D 9; structures whose layout
// the two APIs share (display modes, viewports, matrices, rectangles, locked
// rectangles, creation parameters) pass as they are.
#pragma once

#include <windows.h>

namespace nine {

// D3DPRESENT_PARAMETERS, in the fields both APIs have.
struct Parameters {
    UINT width, height;
    DWORD format;
    UINT buffers;
    DWORD multisample;
    DWORD swap_effect;  // Direct3D 8's COPY_VSYNC given as COPY
    HWND window;
    BOOL windowed;
    BOOL auto_depth;
    DWORD depth_format;
    DWORD flags;
    UINT refresh;
    UINT interval;
};

struct SurfaceDesc {
    DWORD format, type, usage, pool, multisample;
    UINT width, height;
};

void* create();
ULONG add_ref(void* object);
ULONG release(void* object);
HRESULT display_mode(void* d3d, UINT adapter, void* mode);
HRESULT create_device(void* d3d, UINT adapter, DWORD type, HWND focus, DWORD behaviour,
                      const Parameters& parameters, void** device);

HRESULT creation_parameters(void* device, void* parameters);
HRESULT reset(void* device, const Parameters& parameters);
HRESULT present(void* device, const RECT* source, const RECT* target, HWND window,
                const RGNDATA* dirty);
HRESULT back_buffer(void* device, UINT index, void** surface);
HRESULT render_target(void* device, void** surface);
HRESULT depth_stencil(void* device, void** surface);
HRESULT set_render_target(void* device, void* target, void* depth);
HRESULT begin_scene(void* device);
HRESULT end_scene(void* device);
HRESULT clear(void* device, DWORD count, const void* rects, DWORD flags, DWORD colour, float z,
              DWORD stencil);
HRESULT set_transform(void* device, DWORD which, const void* matrix);
HRESULT get_transform(void* device, DWORD which, void* matrix);
HRESULT set_viewport(void* device, const void* viewport);
HRESULT get_viewport(void* device, void* viewport);
HRESULT set_render_state(void* device, DWORD state, DWORD value);
HRESULT get_render_state(void* device, DWORD state, DWORD* value);
// Direct3D 8's stage states, its sampler states among them.
HRESULT set_stage_state(void* device, DWORD stage, DWORD state, DWORD value);
HRESULT get_stage_state(void* device, DWORD stage, DWORD state, DWORD* value);
HRESULT set_texture(void* device, DWORD stage, void* texture);
HRESULT get_texture(void* device, DWORD stage, void** texture);
HRESULT set_fvf(void* device, DWORD fvf);
HRESULT set_no_pixel_shader(void* device);
HRESULT draw_up(void* device, DWORD type, UINT count, const void* vertices, UINT stride);
HRESULT create_state_block(void* device, DWORD type, void** block);
HRESULT capture_state_block(void* block);
HRESULT apply_state_block(void* block);

HRESULT create_texture(void* device, UINT width, UINT height, UINT levels, DWORD usage,
                       DWORD format, DWORD pool, void** texture);
DWORD texture_levels(void* texture);
HRESULT lock_texture(void* texture, UINT level, void* locked, const RECT* rect, DWORD flags);
HRESULT unlock_texture(void* texture, UINT level);

HRESULT surface_desc(void* surface, SurfaceDesc& desc);
HRESULT lock_surface(void* surface, void* locked, const RECT* rect, DWORD flags);
HRESULT unlock_surface(void* surface);

// What the counts above have seen.
void counts(int* most_scenes_per_present, int* indexed_draws);

}  // namespace nine
