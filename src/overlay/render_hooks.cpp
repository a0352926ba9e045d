#include "overlay/render_hooks.h"

#include <d3d10.h>
#include <d3d11.h>
#include <d3d9.h>
#include <dxgi1_2.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "overlay/back_end_d3d9.h"
#include "overlay/d3d8_creation.h"
#include "overlay/d3d9_creation.h"
#include "overlay/game_window.h"
#include "overlay/library_frames.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_device.h"
#include "hook/hook_table.h"
#include "overlay/render_kit.h"
#include "startup/log.h"
#include "startup/message_box.h"

namespace {

// Indices in the kit's method tables.
constexpr std::uint16_t D3D9_RESET = 16;
constexpr std::uint16_t D3D9_PRESENT = 17;
constexpr std::uint16_t D3D9_END_SCENE = 42;
constexpr std::uint16_t DXGI_PRESENT = 8;
constexpr std::uint16_t OPENGL_SWAP_BUFFERS = 336;

constexpr RenderApi DRAWABLE_APIS[] = {render_d3d9, render_d3d10, render_d3d11, render_opengl,
                                       render_d3d8, render_d3d7};
constexpr RenderApi OTHER_APIS[] = {render_d3d12, render_vulkan};

using PresentFunction = HRESULT(WINAPI*)(IDXGISwapChain*, UINT, UINT);
using D3d9PresentFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND,
                                             const RGNDATA*);

// The game's own methods, through the hooks' trampolines.
void* end_scene_original = nullptr;
void* d3d9_present_original = nullptr;
void* reset_original = nullptr;
void* present_d3d10_original = nullptr;
void* present_d3d11_original = nullptr;
void* swap_buffers_original = nullptr;
void* present1_original = nullptr;

// Where the DXGI Present hook went in: Direct3D 10's and 11's swap chains
// share the method, which is hooked once.
void* hooked_dxgi_present = nullptr;

// Per API: whether its hooks are in place, how often its detection failed,
// and whether nothing more is to be tried.
struct ApiBinding {
    bool bound = false;
    bool given_up = false;
    int tries = 0;
    bool waiting_for_game_device = false;  // said so in the log
};
std::array<ApiBinding, RENDER_API_COUNT> bindings;
// One binding at a time: the start-up's, the render watch's, or one at a
// game's own device creation (overlay/d3d9_creation.h), on the game's thread.
std::recursive_mutex binding_lock;
// Set by the start-up's first binding: before it, the player and the
// playlist are not ready for the frames a hook would bring.
bool binding_begun = false;

// Direct3D 9, render thread: the device whose Presents come through the
// hook (the overlay then draws there, not at EndScene), and whether an
// EndScene drew since the last Present.
IDirect3DDevice9* presenting_device = nullptr;
bool drawn_at_end_scene = false;

// Every render hook placed, for the checks that they are still in place:
// appended by the binding, one thread at a time, read by any.
struct PlacedHook {
    void* target;
    void* detour;
};
std::array<PlacedHook, 32> placed_hooks;
std::atomic<std::size_t> placed_count{0};

bool bind(RenderApi api, std::uint16_t index, void** original, void* detour) {
    return bind_render_method(api, index, original, detour);
}

}  // namespace

bool bind_render_method(RenderApi api, std::uint16_t index, void** original, void* detour) {
    if (render_kit_bind(api, index, original, detour) != kit_ok) {
        return false;
    }
    const std::size_t count = placed_count.load();
    if (count < placed_hooks.size()) {
        placed_hooks[count] = {render_kit_methods(api)[index], detour};
        placed_count.store(count + 1);
    }
    return true;
}

namespace {

const char* render_api_name(RenderApi api) {
    switch (api) {
    case render_d3d9: return "Direct3D 9";
    case render_d3d10: return "Direct3D 10";
    case render_d3d11: return "Direct3D 11";
    case render_d3d12: return "Direct3D 12";
    case render_opengl: return "OpenGL";
    case render_vulkan: return "Vulkan";
    case render_d3d8: return "Direct3D 8";
    case render_d3d7: return "DirectDraw and Direct3D 7";
    default: return "none";
    }
}

bool hook_api(RenderApi api) {
    switch (api) {
    case render_d3d9: return hook_d3d9();
    case render_d3d10: return hook_d3d10();
    case render_d3d11: return hook_d3d11();
    case render_d3d8: return hook_d3d8();
    case render_d3d7: return hook_d3d7();
    default: return hook_opengl();
    }
}

// Under binding_lock, once the API's method table is known (`detected`).
void bind_api(RenderApi api, bool detected) {
    ApiBinding& binding = bindings[api];
    binding.bound = detected && hook_api(api);
    binding.given_up = !binding.bound;
    log_note(format_message("Render API: %s, hooks %s", render_api_name(api),
                            binding.bound ? "bound" : "not bound"));
}

// The overlay's part of a DXGI present. A test present shows nothing:
// nothing is drawn for it.
void draw_into_dxgi_present(IDXGISwapChain* swap_chain, UINT flags, DescribeFrame describe) {
    keep_render_hooks_in_place();
    if ((flags & DXGI_PRESENT_TEST) == 0 && !is_library_present()) {
        const bool due = overlay_frame_due();
        if (overlay_takes_frame(swap_chain, describe, due) && due) {
            run_overlay_frame(swap_chain);
        }
    }
}

HRESULT present_with_overlay(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags,
                             DescribeFrame describe, void* const& original) {
    draw_into_dxgi_present(swap_chain, flags, describe);
    PresentUnderWay under_way;
    return reinterpret_cast<PresentFunction>(original)(swap_chain, sync_interval, flags);
}

// Present, and Present1 where DXGI has it (games that present with it never
// call Present: SDL 2's Direct3D 11 renderer, flip-model games), each hooked
// once for both DXGI APIs. Without Present1 the overlay still draws at
// Present: not a failure.
bool hook_dxgi(RenderApi api, void** present_original, void* present_detour,
               const char* message) {
    const std::vector<void*>& methods = render_kit_methods(api);
    void* present = methods[DXGI_PRESENT];
    if (present == hooked_dxgi_present) {
        return true;  // hooked for the other DXGI API; its detours serve both
    }
    const bool bound = bind(api, DXGI_PRESENT, present_original, present_detour);
    if (bound && hooked_dxgi_present == nullptr) {
        hooked_dxgi_present = present;
        const auto present1 = static_cast<std::uint16_t>(methods.size() - 1);
        if (methods[present1] != nullptr) {
            bind(api, present1, &present1_original, reinterpret_cast<void*>(&present1_detour));
        }
    }
    return report_binding(bound, message);
}

}  // namespace

bool report_binding(bool bound, const char* message) {
    if (!bound) {
        show_message_apart("ZYN", message);
    }
    return bound;
}

void keep_render_hooks_in_place() {
    const std::size_t count = placed_count.load();
    for (std::size_t i = 0; i < count; ++i) {
        const PlacedHook& hook = placed_hooks[i];
        if (!hook_in_place(hook.target, hook.detour) && hook_put_back(hook.target) == hook_ok) {
            log_note("Render hook put back: another program's hook had written over it");
        }
    }
}

RenderBinding bind_render_hooks() {
    std::lock_guard hold(binding_lock);
    binding_begun = true;
    RenderBinding result;
    for (const RenderApi api : DRAWABLE_APIS) {
        ApiBinding& binding = bindings[api];
        if (binding.bound || binding.given_up || !render_kit_module_loaded(api)) {
            result.bound |= binding.bound;
            continue;
        }
        if (api == render_d3d9 || api == render_d3d8) {
            api == render_d3d9 ? hook_d3d9_device_creation() : hook_d3d8_device_creation();
            if (game_in_full_screen()) {
                // A game in exclusive full screen refuses a device of our
                // own; its own next device gives the methods instead.
                if (!std::exchange(binding.waiting_for_game_device, true)) {
                    log_note(format_message("Render API: %s in full screen, its methods to be "
                                            "read from the game's next device",
                                            render_api_name(api)));
                }
                result.try_again = true;
                continue;
            }
        }
        const RenderKitStatus detected = render_kit_detect(api);
        if (detected == kit_module_not_found) {
            continue;  // let go of by the game meanwhile
        }
        if (detected == kit_unknown_error && ++binding.tries < MAX_DETECTION_TRIES) {
            log_note(format_message("Render API: %s, no device to read its methods from yet",
                                    render_api_name(api)));
            result.try_again = true;
            continue;
        }
        bind_api(api, detected == kit_ok || detected == kit_already_initialized);
        result.bound |= binding.bound;
    }
    for (const RenderApi api : OTHER_APIS) {
        ApiBinding& binding = bindings[api];
        if (!binding.given_up && render_kit_module_loaded(api)) {
            binding.given_up = true;
            log_note(format_message("Render API: %s, which the overlay cannot draw into",
                                    render_api_name(api)));
        }
    }
    return result;
}

void bind_hooks_from(RenderApi api, void* device) {
    std::lock_guard hold(binding_lock);
    const RenderKitStatus taken = render_kit_take_table(api, device);
    if (binding_begun && !bindings[api].bound && !bindings[api].given_up) {
        bind_api(api, taken == kit_ok || taken == kit_already_initialized);
    }
}

bool hook_d3d9() {
    const bool bound =
        bind(render_d3d9, D3D9_RESET, &reset_original, reinterpret_cast<void*>(&reset_detour)) &&
        bind(render_d3d9, D3D9_END_SCENE, &end_scene_original,
             reinterpret_cast<void*>(&end_scene_detour));
    // Without the Present hook the overlay draws at EndScene: not a failure.
    if (bound) {
        bind(render_d3d9, D3D9_PRESENT, &d3d9_present_original,
             reinterpret_cast<void*>(&present_detour_d3d9));
    }
    return report_binding(bound, "Failed to hook DirectX 9!");
}

bool hook_d3d10() {
    return hook_dxgi(render_d3d10, &present_d3d10_original,
                     reinterpret_cast<void*>(&present_detour_d3d10), "Failed to hook DirectX 10!");
}

bool hook_d3d11() {
    return hook_dxgi(render_d3d11, &present_d3d11_original,
                     reinterpret_cast<void*>(&present_detour_d3d11), "Failed to hook DirectX 11!");
}

bool hook_opengl() {
    return report_binding(bind(render_opengl, OPENGL_SWAP_BUFFERS, &swap_buffers_original,
                               reinterpret_cast<void*>(&swap_buffers_detour)),
                          "Failed to hook OpenGL!");
}

HRESULT WINAPI end_scene_detour(IDirect3DDevice9* device) {
    keep_render_hooks_in_place();
    if (device != device_in_overlay_scene() && !is_library_present() &&
        overlay_takes_frame(device, d3d9_back_end.describe, false) &&
        device != presenting_device && overlay_frame_due() &&
        d3d9_renders_into_back_buffer(device)) {
        drawn_at_end_scene = true;
        run_overlay_frame(device, render_d3d9_in_scene);
    }
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice9*)>(end_scene_original)(device);
}

HRESULT WINAPI present_detour_d3d9(IDirect3DDevice9* device, const RECT* source,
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
    return reinterpret_cast<D3d9PresentFunction>(d3d9_present_original)(device, source,
                                                                        destination, window,
                                                                        dirty_region);
}

// Only for the overlay's device, whose back end holds objects that the reset
// must not find; the next frame that draws makes them anew, also after a
// failed reset (and never waits for the font atlas). The game's Reset itself
// runs without the lock: it may send the game's window messages.
HRESULT WINAPI reset_detour(IDirect3DDevice9* device, _D3DPRESENT_PARAMETERS_* parameters) {
    {
        std::lock_guard hold(dear_imgui_lock);
        if (overlay_source().device == device) {
            d3d9_back_end.invalidate();
        }
    }
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRESENT_PARAMETERS*)>(
        reset_original)(device, parameters);
}

HRESULT WINAPI present_detour_d3d10(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags) {
    return present_with_overlay(swap_chain, sync_interval, flags, d3d10_back_end.describe,
                                present_d3d10_original);
}

HRESULT WINAPI present_detour_d3d11(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags) {
    return present_with_overlay(swap_chain, sync_interval, flags, d3d11_back_end.describe,
                                present_d3d11_original);
}

HRESULT WINAPI present1_detour(IDXGISwapChain1* swap_chain, UINT sync_interval, UINT flags,
                               const DXGI_PRESENT_PARAMETERS* parameters) {
    draw_into_dxgi_present(swap_chain, flags, d3d11_back_end.describe);
    PresentUnderWay under_way;
    using Present1Function =
        HRESULT(WINAPI*)(IDXGISwapChain1*, UINT, UINT, const DXGI_PRESENT_PARAMETERS*);
    return reinterpret_cast<Present1Function>(present1_original)(swap_chain, sync_interval,
                                                                 flags, parameters);
}

BOOL WINAPI swap_buffers_detour(HDC device_context) {
    keep_render_hooks_in_place();
    const bool due = overlay_frame_due();
    if (!is_library_present() &&
        overlay_takes_frame(device_context, opengl_back_end.describe, due) && due) {
        run_overlay_frame(device_context);
    }
    PresentUnderWay under_way;
    return reinterpret_cast<BOOL(WINAPI*)(HDC)>(swap_buffers_original)(device_context);
}
