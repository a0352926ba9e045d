// DirectDraw's and Direct3D 7's hooks (overlay/render_hooks.h). A game
// presents by flipping its primary surface (full screen) or by a Blt into it
// (windowed); neither call names a device. So IDirect3DDevice7::EndScene
// notes the device whose scene ended, and the next present of a primary
// surface draws the overlay with it, into the surface shown, once: each
// scene's end is drawn over at one present at most. IDirectDraw7::Release
// tells the back end when the game has let go of its DirectDraw.
//
// What the overlay cannot draw into is told of in the log, and its music
// plays from its first picture: a game whose pictures no Direct3D device
// draws (a 2D game), and the older devices (IDirect3DDevice3 and 2), whose
// EndScene is hooked to be told apart. Until a Direct3D 7 device has drawn,
// the presents that a wrapper makes inside the game's (with Direct3D 9 or
// 11, say) are not the wrapper's own frames but the only ones the overlay
// can draw into: they are not marked as a render library's.
#include <ddraw.h>
#include <d3d.h>

#include <utility>

#include "overlay/back_end_d3d7.h"
#include "overlay/game_window.h"
#include "overlay/library_frames.h"
#include "overlay/overlay_device.h"
#include "overlay/render_hooks.h"
#include "player/player.h"
#include "startup/log.h"

namespace {

// Indices in the kit's method table.
constexpr std::uint16_t SURFACE_BLT = 5;
constexpr std::uint16_t SURFACE_FLIP = 11;
constexpr std::uint16_t D3D7_END_SCENES[] = {49 + 6, 98 + 6};  // FPU set up, preserved
constexpr std::uint16_t D3D3_END_SCENE = 147 + 10;
constexpr std::uint16_t D3D2_END_SCENE = 189 + 11;
constexpr std::uint16_t DIRECT_DRAW_RELEASE = 222;

// Pictures presented with no Direct3D device at work, after which the log
// tells of a 2D game: a 3D game's first pictures (a black screen, a logo)
// may be DirectDraw's alone.
constexpr int PICTURES_BEFORE_2D_NOTE = 100;

void* blt_original = nullptr;
void* flip_original = nullptr;
void* end_scene_originals[2] = {};
void* d3d3_end_scene_original = nullptr;
void* d3d2_end_scene_original = nullptr;
void* release_original = nullptr;

// Render thread: the device whose scene ended since the last present.
IDirect3DDevice7* scene_device = nullptr;
bool device_seen = false;
bool older_device_seen = false;
int pictures_without_device = 0;

void note_picture_without_device() {
    if (device_seen || older_device_seen) {
        return;
    }
    if (pictures_without_device == 0) {
        start_player(find_main_window());  // once; the music plays at once
    }
    if (++pictures_without_device == PICTURES_BEFORE_2D_NOTE) {
        log_note("DirectDraw presents pictures that no Direct3D device draws (a 2D game): no "
                 "control window, the music plays");
    }
}

void note_older_device(int version) {
    if (!older_device_seen) {
        older_device_seen = true;
        log_note(format_message("Direct3D device: IDirect3DDevice%d, older than the Direct3D 7 "
                                "the overlay draws into: no control window, the music plays",
                                version));
        start_player(find_main_window());
    }
}

// `shown` gives the surface about to be presented, with a reference for the
// caller, or null; it is asked only for a frame that draws.
template <typename Shown>
void before_present(Shown shown) {
    IDirect3DDevice7* device = std::exchange(scene_device, nullptr);
    if (device == nullptr) {
        note_picture_without_device();
        return;
    }
    if (overlay_takes_frame(device, d3d7_back_end.describe, false) && overlay_frame_due()) {
        if (IDirectDrawSurface7* surface = shown()) {
            d3d7_present_from(surface);
            run_overlay_frame(device);
            d3d7_present_from(nullptr);
            surface->Release();
        }
    }
}

bool is_primary(IDirectDrawSurface7* surface) {
    DDSCAPS2 caps{};
    return SUCCEEDED(surface->GetCaps(&caps)) && (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
}

template <int Which>
HRESULT WINAPI end_scene_detour_d3d7(IDirect3DDevice7* device) {
    keep_render_hooks_in_place();
    if (device != d3d7_device_in_overlay_scene() && !is_library_present()) {
        scene_device = device;
        device_seen = true;
    }
    PresentUnderWay under_way;
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice7*)>(end_scene_originals[Which])(
        device);
}

// The picture shown is the flip's target where it names one, else the
// chain's back buffer.
HRESULT WINAPI flip_detour(IDirectDrawSurface7* front, IDirectDrawSurface7* target, DWORD flags) {
    keep_render_hooks_in_place();
    if (!is_library_present()) {
        before_present([&]() -> IDirectDrawSurface7* {
            IDirectDrawSurface7* back = target;
            DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, {0}};
            if (back) {
                back->AddRef();
            } else if (FAILED(front->GetAttachedSurface(&caps, &back))) {
                back = nullptr;
            }
            return back;
        });
    }
    using Flip = HRESULT(WINAPI*)(IDirectDrawSurface7*, IDirectDrawSurface7*, DWORD);
    const auto flip = reinterpret_cast<Flip>(flip_original);
    if (!device_seen) {
        return flip(front, target, flags);
    }
    PresentUnderWay under_way;
    return flip(front, target, flags);
}

// A Blt into the primary surface presents its source. Other Blts (a game's
// sprites, its HUD) cost a test or two; only after a scene's end, and in a
// game without a device until its 2D note, is the target looked at.
HRESULT WINAPI blt_detour(IDirectDrawSurface7* target, RECT* target_rect,
                          IDirectDrawSurface7* source, RECT* source_rect, DWORD flags,
                          DDBLTFX* effects) {
    const bool looked_at =
        source != nullptr &&
        (scene_device != nullptr || (!device_seen && !older_device_seen &&
                                     pictures_without_device < PICTURES_BEFORE_2D_NOTE));
    if (looked_at && !is_library_present() && is_primary(target)) {
        keep_render_hooks_in_place();
        before_present([&] {
            source->AddRef();
            return source;
        });
    }
    using Blt = HRESULT(WINAPI*)(IDirectDrawSurface7*, RECT*, IDirectDrawSurface7*, RECT*, DWORD,
                                 DDBLTFX*);
    const auto blt = reinterpret_cast<Blt>(blt_original);
    if (!device_seen) {
        return blt(target, target_rect, source, source_rect, flags, effects);
    }
    PresentUnderWay under_way;
    return blt(target, target_rect, source, source_rect, flags, effects);
}

template <int Version>
HRESULT WINAPI end_scene_detour_older(IUnknown* device) {
    keep_render_hooks_in_place();
    if (!is_library_present()) {
        note_older_device(Version);
    }
    PresentUnderWay under_way;
    void* original = Version == 3 ? d3d3_end_scene_original : d3d2_end_scene_original;
    return reinterpret_cast<HRESULT(WINAPI*)(IUnknown*)>(original)(device);
}

ULONG WINAPI release_detour(IDirectDraw7* draw) {
    const ULONG left = reinterpret_cast<ULONG(WINAPI*)(IDirectDraw7*)>(release_original)(draw);
    return d3d7_direct_draw_released(draw, left);
}

// Where the kit's table has the method and it is not hooked already (the
// two device tables may share one).
void bind_if_there(std::uint16_t index, void** original, void* detour) {
    const std::vector<void*>& methods = render_kit_methods(render_d3d7);
    for (std::uint16_t other : D3D7_END_SCENES) {
        if (other < index && methods[other] == methods[index]) {
            return;
        }
    }
    if (methods[index] != nullptr) {
        bind_render_method(render_d3d7, index, original, detour);
    }
}

}  // namespace

// The surface's hooks tell of every game that presents with DirectDraw: a
// device's are not needed for its music.
bool hook_d3d7() {
    const bool bound = bind_render_method(render_d3d7, SURFACE_FLIP, &flip_original,
                                          reinterpret_cast<void*>(&flip_detour)) &&
                       bind_render_method(render_d3d7, SURFACE_BLT, &blt_original,
                                          reinterpret_cast<void*>(&blt_detour));
    if (bound) {
        bind_if_there(D3D7_END_SCENES[0], &end_scene_originals[0],
                      reinterpret_cast<void*>(&end_scene_detour_d3d7<0>));
        bind_if_there(D3D7_END_SCENES[1], &end_scene_originals[1],
                      reinterpret_cast<void*>(&end_scene_detour_d3d7<1>));
        bind_if_there(D3D3_END_SCENE, &d3d3_end_scene_original,
                      reinterpret_cast<void*>(&end_scene_detour_older<3>));
        bind_if_there(D3D2_END_SCENE, &d3d2_end_scene_original,
                      reinterpret_cast<void*>(&end_scene_detour_older<2>));
        bind_if_there(DIRECT_DRAW_RELEASE, &release_original,
                      reinterpret_cast<void*>(&release_detour));
    }
    return report_binding(bound, "Failed to hook DirectDraw!");
}
