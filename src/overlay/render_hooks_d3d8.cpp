// Direct3D 8's hooks (overlay/render_hooks.h), by the rules of Direct3D 9's:
// EndScene sets the overlay up, Present draws in a scene of its own, once
// per presented picture, and a device that presents some other way is drawn
// at the EndScenes whose target is the back buffer. Reset lets go of the
// back end's objects around the game's reset. Release tells the back end
// when the game has let go of the overlay's device.
//
// A d3d8.dll that draws with Direct3D 9 (a wrapper, or Windows' own Direct3D
// 8 on some versions) calls Direct3D 9's EndScene, Present and Reset inside
// these: those are its own frames, let through, so that the overlay is
// drawn once, by Direct3D 8's back end.
#include <d3d8.h>

#include <mutex>

#include "overlay/back_end_d3d8.h"
#include "overlay/library_frames.h"
#include "overlay/overlay_device.h"
#include "overlay/render_hooks.h"

namespace {

// Indices in the kit's method table.
constexpr std::uint16_t D3D8_RELEASE = 2;
constexpr std::uint16_t D3D8_RESET = 14;
constexpr std::uint16_t D3D8_PRESENT = 15;
constexpr std::uint16_t D3D8_END_SCENE = 35;

void* end_scene_original = nullptr;
void* present_original = nullptr;
void* reset_original = nullptr;
void* release_original = nullptr;

// Render thread: the device whose Presents come through the hook, and
// whether an EndScene drew since the last Present.
IDirect3DDevice8* presenting_device = nullptr;
bool drawn_at_end_scene = false;

HRESULT WINAPI end_scene_detour_d3d8(IDirect3DDevice8* device) {
    keep_render_hooks_in_place();
    if (device != d3d8_device_in_overlay_scene() && !is_library_present() &&
        overlay_takes_frame(device, d3d8_back_end.describe, false) &&
        device != presenting_device && overlay_frame_due() &&
        d3d8_renders_into_back_buffer(device)) {
        drawn_at_end_scene = true;
        run_overlay_frame(device, render_d3d8_in_scene);
    }
    PresentUnderWay under_way;
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice8*)>(end_scene_original)(device);
}

HRESULT WINAPI present_detour_d3d8(IDirect3DDevice8* device, const RECT* source,
                                   const RECT* destination, HWND window,
                                   const RGNDATA* dirty_region) {
    keep_render_hooks_in_place();
    if (!is_library_present() && overlay_is_on(device)) {
        presenting_device = device;
        if (!drawn_at_end_scene && overlay_frame_due()) {
            run_overlay_frame(device);
        }
        drawn_at_end_scene = false;
    }
    PresentUnderWay under_way;
    using Present = HRESULT(WINAPI*)(IDirect3DDevice8*, const RECT*, const RECT*, HWND,
                                     const RGNDATA*);
    return reinterpret_cast<Present>(present_original)(device, source, destination, window,
                                                       dirty_region);
}

// Only for the overlay's device; the next frame that draws makes the
// objects anew. The game's Reset runs without the lock: it may send the
// game's window messages.
HRESULT WINAPI reset_detour_d3d8(IDirect3DDevice8* device, D3DPRESENT_PARAMETERS* parameters) {
    {
        std::lock_guard hold(dear_imgui_lock);
        if (overlay_source().device == device) {
            d3d8_back_end.invalidate();
        }
    }
    PresentUnderWay under_way;
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice8*, D3DPRESENT_PARAMETERS*)>(
        reset_original)(device, parameters);
}

ULONG WINAPI release_detour_d3d8(IDirect3DDevice8* device) {
    using Release = ULONG(WINAPI*)(IDirect3DDevice8*);
    const ULONG left = reinterpret_cast<Release>(release_original)(device);
    return d3d8_device_released(device, left);
}

}  // namespace

// Without the Present hook the overlay draws at EndScene: not a failure.
bool hook_d3d8() {
    const bool bound =
        bind_render_method(render_d3d8, D3D8_RELEASE, &release_original,
                           reinterpret_cast<void*>(&release_detour_d3d8)) &&
        bind_render_method(render_d3d8, D3D8_RESET, &reset_original,
                           reinterpret_cast<void*>(&reset_detour_d3d8)) &&
        bind_render_method(render_d3d8, D3D8_END_SCENE, &end_scene_original,
                           reinterpret_cast<void*>(&end_scene_detour_d3d8));
    if (bound) {
        bind_render_method(render_d3d8, D3D8_PRESENT, &present_original,
                           reinterpret_cast<void*>(&present_detour_d3d8));
    }
    return report_binding(bound, "Failed to hook DirectX 8!");
}
