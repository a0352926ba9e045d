#include "overlay/render_hooks.h"

#include <d3d10.h>
#include <d3d11.h>
#include <d3d9.h>

#include "imgui.h"
#include "imgui_impl_dx10.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_dx9.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_win32.h"
#include "overlay/back_buffer_target.h"
#include "overlay/control_window.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/now_playing_toast.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_lock.h"
#include "player/player.h"
#include "startup/log.h"
#include "startup/message_box.h"

std::int32_t active_render_api = render_none;

namespace {

// Indices in the kit's method tables.
constexpr std::uint16_t D3D9_RESET = 16;
constexpr std::uint16_t D3D9_END_SCENE = 42;
constexpr std::uint16_t DXGI_PRESENT = 8;
constexpr std::uint16_t DXGI_RESIZE_BUFFERS = 13;
constexpr std::uint16_t OPENGL_SWAP_BUFFERS = 336;

using PresentFunction = HRESULT(WINAPI*)(IDXGISwapChain*, UINT, UINT);

// The game's own methods, through the hooks' trampolines.
void* end_scene_original = nullptr;
void* reset_original = nullptr;
void* present_d3d10_original = nullptr;
void* present_d3d11_original = nullptr;
void* resize_buffers_original = nullptr;
void* swap_buffers_original = nullptr;

bool end_scene_ready = false;
bool present_d3d10_ready = false;
bool present_d3d11_ready = false;
bool swap_buffers_ready = false;

// What the Direct3D 10 and 11 back ends draw with, from the first Present,
// and the swap chain of the Present under way.
ID3D10Device* d3d10_device = nullptr;
ID3D11DeviceContext* d3d11_context = nullptr;
IDXGISwapChain* presenting_swap_chain = nullptr;

bool bind(std::uint16_t index, void** original, void* detour) {
    return render_kit_bind(index, original, detour) == kit_ok;
}

const char* render_api_name(RenderApi api) {
    switch (api) {
    case render_d3d9: return "Direct3D 9";
    case render_d3d10: return "Direct3D 10";
    case render_d3d11: return "Direct3D 11";
    case render_d3d12: return "Direct3D 12";
    case render_opengl: return "OpenGL";
    case render_vulkan: return "Vulkan";
    default: return "none";
    }
}

bool report_binding(bool bound, const char* message) {
    if (!bound) {
        show_message_apart("ZYN", message);
    }
    return bound;
}

// The set-up shared by every API, once the window is known; `init_backend`
// starts the API's own Dear ImGui backend. A frame that names no window (a
// device made without one) gets the game's main window.
template <typename InitBackend>
void set_up_overlay(std::int32_t api, HWND window, InitBackend init_backend) {
    active_render_api = api;
    game_window = window ? window : find_main_window();
    start_player(game_window);
    install_input_hook();
    create_overlay_context(control_window_texts());
    ImGui_ImplWin32_Init(game_window);
    init_backend();
    overlay_ready = true;
}

// The backend makes it anew from the atlas at its next new frame.
void drop_font_texture() {
    switch (active_render_api) {
    case render_d3d9: ImGui_ImplDX9_InvalidateDeviceObjects(); break;
    case render_d3d10: ImGui_ImplDX10_InvalidateDeviceObjects(); break;
    case render_d3d11: ImGui_ImplDX11_InvalidateDeviceObjects(); break;
    case render_opengl: ImGui_ImplOpenGL3_DestroyDeviceObjects(); break;
    default: break;
    }
}

// Mouse buttons and keys reach Dear ImGui as messages all the time, and the
// back end reads the mouse position and the modifiers anew at each frame;
// typed text, though, was the game's.
void forget_typed_text() { ImGui::GetIO().ClearInputCharacters(); }

// Nothing is drawn before the set-up is done, or at all where it found no
// device to draw with. While hidden with no toast to show, a frame costs the
// game two flag tests: no Dear ImGui frame, no call into Windows.
void run_overlay_frame() {
    static bool window_shown_last_frame = false;
    if (!overlay_ready.load()) {
        return;
    }
    const bool window_shown = !overlay_hidden.load();
    if (!window_shown && !now_playing_toast_due()) {
        window_shown_last_frame = false;
        return;
    }
    std::lock_guard hold(dear_imgui_lock);
    if (window_shown && !window_shown_last_frame) {
        forget_typed_text();
    }
    window_shown_last_frame = window_shown;
    wait_for_overlay_fonts();
    if (swap_in_rebuilt_overlay_fonts()) {
        drop_font_texture();
    }
    // Under a toast alone the game's cursor stays the game's.
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags = window_shown ? io.ConfigFlags & ~ImGuiConfigFlags_NoMouseCursorChange
                                  : io.ConfigFlags | ImGuiConfigFlags_NoMouseCursorChange;
    begin_overlay_frame();
    draw_control_window();
    draw_now_playing_toast();
    end_overlay_frame();
}

HWND d3d9_window(IDirect3DDevice9* device) {
    D3DDEVICE_CREATION_PARAMETERS creation{};
    device->GetCreationParameters(&creation);
    if (creation.hFocusWindow) {
        return creation.hFocusWindow;
    }
    // A windowed device may be made without a focus window; its presentation
    // parameters then name the window it draws into.
    IDirect3DSwapChain9* swap_chain = nullptr;
    D3DPRESENT_PARAMETERS parameters{};
    if (SUCCEEDED(device->GetSwapChain(0, &swap_chain))) {
        swap_chain->GetPresentParameters(&parameters);
        swap_chain->Release();
    }
    return parameters.hDeviceWindow;
}

// Sets the overlay up on the device behind the swap chain. d3d10.dll may be
// loaded in a game that presents with Direct3D 11 (and Direct3D 10 devices
// also answer as Direct3D 11 ones on some systems): the API of the hook that
// was bound is asked first. With neither device the game still gets its
// music, without the overlay.
void set_up_dxgi_overlay(IDXGISwapChain* swap_chain, RenderApi bound_api) {
    DXGI_SWAP_CHAIN_DESC desc{};
    swap_chain->GetDesc(&desc);
    ID3D10Device* device_10 = nullptr;
    ID3D11Device* device_11 = nullptr;
    auto ask_d3d10 = [&] {
        return SUCCEEDED(
            swap_chain->GetDevice(__uuidof(ID3D10Device), reinterpret_cast<void**>(&device_10)));
    };
    auto ask_d3d11 = [&] {
        return SUCCEEDED(
            swap_chain->GetDevice(__uuidof(ID3D11Device), reinterpret_cast<void**>(&device_11)));
    };
    const bool found = bound_api == render_d3d10 ? ask_d3d10() || ask_d3d11()
                                                 : ask_d3d11() || ask_d3d10();
    if (!found) {
        start_player(desc.OutputWindow ? desc.OutputWindow : find_main_window());
    } else if (device_10) {
        d3d10_device = device_10;
        set_up_overlay(render_d3d10, desc.OutputWindow, [] { ImGui_ImplDX10_Init(d3d10_device); });
    } else {
        device_11->GetImmediateContext(&d3d11_context);
        set_up_overlay(render_d3d11, desc.OutputWindow,
                       [&] { ImGui_ImplDX11_Init(device_11, d3d11_context); });
    }
}

HRESULT present_with_overlay(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags,
                             RenderApi bound_api, bool& ready, void* original) {
    if (!ready) {
        set_up_dxgi_overlay(swap_chain, bound_api);
        ready = true;
    }
    presenting_swap_chain = swap_chain;
    run_overlay_frame();
    return reinterpret_cast<PresentFunction>(original)(swap_chain, sync_interval, flags);
}

bool hook_dxgi(void** present_original, void* present_detour, const char* message) {
    bool bound = bind(DXGI_RESIZE_BUFFERS, &resize_buffers_original,
                      reinterpret_cast<void*>(&resize_buffers_detour)) &&
                 bind(DXGI_PRESENT, present_original, present_detour);
    return report_binding(bound, message);
}

}  // namespace

RenderBinding bind_render_hooks() {
    const RenderKitStatus detected = render_kit_detect(render_auto);
    if (detected == kit_module_not_found) {
        return RenderBinding::nothing_loaded;
    }
    if (detected != kit_ok) {
        log_note(format_message("Render API: %s, which the overlay cannot draw into (%d)",
                                render_api_name(render_kit_loaded_api()), detected));
        return RenderBinding::cannot_draw;  // Direct3D 12, Vulkan, or no method table
    }
    bool bound = false;
    switch (render_kit_api()) {
    case render_d3d9: bound = hook_d3d9(); break;
    case render_d3d10: bound = hook_d3d10(); break;
    case render_d3d11: bound = hook_d3d11(); break;
    case render_opengl: bound = hook_opengl(); break;
    default: break;
    }
    log_note(format_message("Render API: %s, hooks %s", render_api_name(render_kit_api()),
                            bound ? "bound" : "not bound"));
    return bound ? RenderBinding::bound : RenderBinding::cannot_draw;
}

bool hook_d3d9() {
    bool bound = bind(D3D9_RESET, &reset_original, reinterpret_cast<void*>(&reset_detour)) &&
                 bind(D3D9_END_SCENE, &end_scene_original,
                      reinterpret_cast<void*>(&end_scene_detour));
    return report_binding(bound, "Failed to hook DirectX 9!");
}

bool hook_d3d10() {
    return hook_dxgi(&present_d3d10_original, reinterpret_cast<void*>(&present_detour_d3d10),
                     "Failed to hook DirectX 10!");
}

bool hook_d3d11() {
    return hook_dxgi(&present_d3d11_original, reinterpret_cast<void*>(&present_detour_d3d11),
                     "Failed to hook DirectX 11!");
}

bool hook_opengl() {
    return report_binding(bind(OPENGL_SWAP_BUFFERS, &swap_buffers_original,
                               reinterpret_cast<void*>(&swap_buffers_detour)),
                          "Failed to hook OpenGL!");
}

HRESULT WINAPI end_scene_detour(IDirect3DDevice9* device) {
    if (!end_scene_ready) {
        set_up_overlay(render_d3d9, d3d9_window(device), [&] { ImGui_ImplDX9_Init(device); });
        end_scene_ready = true;
    }
    run_overlay_frame();
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice9*)>(end_scene_original)(device);
}

HRESULT WINAPI reset_detour(IDirect3DDevice9* device, _D3DPRESENT_PARAMETERS_* parameters) {
    ImGui_ImplDX9_InvalidateDeviceObjects();
    HRESULT result = reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRESENT_PARAMETERS*)>(
        reset_original)(device, parameters);
    ImGui_ImplDX9_CreateDeviceObjects();
    return result;
}

HRESULT WINAPI present_detour_d3d10(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags) {
    return present_with_overlay(swap_chain, sync_interval, flags, render_d3d10,
                                present_d3d10_ready, present_d3d10_original);
}

HRESULT WINAPI present_detour_d3d11(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags) {
    return present_with_overlay(swap_chain, sync_interval, flags, render_d3d11,
                                present_d3d11_ready, present_d3d11_original);
}

HRESULT WINAPI resize_buffers_detour(IDXGISwapChain* swap_chain, UINT buffer_count, UINT width,
                                     UINT height, DXGI_FORMAT format, UINT flags) {
    {
        // Games resize from their window procedure too, beside the frames.
        std::lock_guard hold(dear_imgui_lock);
        release_back_buffer_view();
    }
    using ResizeFunction = HRESULT(WINAPI*)(IDXGISwapChain*, UINT, UINT, UINT, DXGI_FORMAT, UINT);
    return reinterpret_cast<ResizeFunction>(resize_buffers_original)(swap_chain, buffer_count,
                                                                    width, height, format, flags);
}

BOOL WINAPI swap_buffers_detour(HDC device_context) {
    if (!swap_buffers_ready) {
        set_up_overlay(render_opengl, WindowFromDC(device_context),
                       [] { ImGui_ImplOpenGL3_Init(nullptr); });
        swap_buffers_ready = true;
    }
    run_overlay_frame();
    return reinterpret_cast<BOOL(WINAPI*)(HDC)>(swap_buffers_original)(device_context);
}

void begin_overlay_frame() {
    switch (active_render_api) {
    case render_d3d9: ImGui_ImplDX9_NewFrame(); break;
    case render_d3d10: ImGui_ImplDX10_NewFrame(); break;
    case render_d3d11: ImGui_ImplDX11_NewFrame(); break;
    case render_opengl: ImGui_ImplOpenGL3_NewFrame(); break;
    default: break;
    }
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();
}

void end_overlay_frame() {
    ImGui::EndFrame();
    ImGui::Render();
    ImDrawData* draw_data = ImGui::GetDrawData();
    if (draw_data->CmdListsCount == 0) {
        // Hidden: nothing to draw, and the back ends would still save and
        // restore the device's state, a costly round trip on some drivers.
        return;
    }
    switch (active_render_api) {
    case render_d3d9: ImGui_ImplDX9_RenderDrawData(draw_data); break;
    case render_d3d10:
        render_d3d10_into_back_buffer(presenting_swap_chain, d3d10_device, draw_data);
        break;
    case render_d3d11:
        render_d3d11_into_back_buffer(presenting_swap_chain, d3d11_context, draw_data);
        break;
    case render_opengl: ImGui_ImplOpenGL3_RenderDrawData(draw_data); break;
    default: break;
    }
}
