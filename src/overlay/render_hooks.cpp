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
#include "overlay/control_window.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "player/player.h"

std::int32_t active_render_api = render_none;

namespace {

// Indices in the kit's method tables.
constexpr std::uint16_t D3D9_RESET = 16;
constexpr std::uint16_t D3D9_END_SCENE = 42;
constexpr std::uint16_t DXGI_PRESENT = 8;
constexpr std::uint16_t OPENGL_SWAP_BUFFERS = 336;

// The game's own methods, through the hooks' trampolines.
void* end_scene_original = nullptr;
void* reset_original = nullptr;
void* present_d3d10_original = nullptr;
void* present_d3d11_original = nullptr;
void* swap_buffers_original = nullptr;

bool end_scene_ready = false;
bool present_d3d10_ready = false;
bool present_d3d11_ready = false;
bool swap_buffers_ready = false;

bool bind(std::uint16_t index, void** original, void* detour) {
    return render_kit_bind(index, original, detour) == kit_ok;
}

bool report_binding(bool bound, const char* message) {
    if (!bound) {
        MessageBoxA(nullptr, message, "ZYN", MB_OK);
    }
    return bound;
}

// The set-up shared by every API, once the window is known; `init_backend`
// starts the API's own Dear ImGui backend.
template <typename InitBackend>
void set_up_overlay(std::int32_t api, HWND window, InitBackend init_backend) {
    active_render_api = api;
    game_window = window;
    start_player(game_window);
    install_input_hook();
    create_overlay_context();
    ImGui_ImplWin32_Init(game_window);
    init_backend();
}

void run_overlay_frame() {
    begin_overlay_frame();
    draw_control_window();
    end_overlay_frame();
}

}  // namespace

void bind_render_hooks() {
    if (render_kit_detect(render_auto) != kit_ok) {
        return;
    }
    switch (render_kit_api()) {
    case render_d3d9: hook_d3d9(); break;
    case render_d3d10: hook_d3d10(); break;
    case render_d3d11: hook_d3d11(); break;
    case render_opengl: hook_opengl(); break;
    default: break;
    }
}

bool hook_d3d9() {
    bool bound = bind(D3D9_RESET, &reset_original, reinterpret_cast<void*>(&reset_detour)) &&
                 bind(D3D9_END_SCENE, &end_scene_original,
                      reinterpret_cast<void*>(&end_scene_detour));
    return report_binding(bound, "Failed to hook DirectX 9!");
}

bool hook_d3d10() {
    return report_binding(bind(DXGI_PRESENT, &present_d3d10_original,
                               reinterpret_cast<void*>(&present_detour_d3d10)),
                          "Failed to hook DirectX 10!");
}

bool hook_d3d11() {
    return report_binding(bind(DXGI_PRESENT, &present_d3d11_original,
                               reinterpret_cast<void*>(&present_detour_d3d11)),
                          "Failed to hook DirectX 11!");
}

bool hook_opengl() {
    return report_binding(bind(OPENGL_SWAP_BUFFERS, &swap_buffers_original,
                               reinterpret_cast<void*>(&swap_buffers_detour)),
                          "Failed to hook OpenGL!");
}

HRESULT WINAPI end_scene_detour(IDirect3DDevice9* device) {
    if (!end_scene_ready) {
        D3DDEVICE_CREATION_PARAMETERS creation{};
        device->GetCreationParameters(&creation);
        set_up_overlay(render_d3d9, creation.hFocusWindow, [&] { ImGui_ImplDX9_Init(device); });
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
    if (!present_d3d10_ready) {
        DXGI_SWAP_CHAIN_DESC desc{};
        swap_chain->GetDesc(&desc);
        ID3D10Device* device = nullptr;
        swap_chain->GetDevice(__uuidof(ID3D10Device), reinterpret_cast<void**>(&device));
        set_up_overlay(render_d3d10, desc.OutputWindow, [&] { ImGui_ImplDX10_Init(device); });
        present_d3d10_ready = true;
    }
    run_overlay_frame();
    return reinterpret_cast<HRESULT(WINAPI*)(IDXGISwapChain*, UINT, UINT)>(present_d3d10_original)(
        swap_chain, sync_interval, flags);
}

HRESULT WINAPI present_detour_d3d11(IDXGISwapChain* swap_chain, UINT sync_interval, UINT flags) {
    if (!present_d3d11_ready) {
        DXGI_SWAP_CHAIN_DESC desc{};
        swap_chain->GetDesc(&desc);
        ID3D11Device* device = nullptr;
        swap_chain->GetDevice(__uuidof(ID3D11Device), reinterpret_cast<void**>(&device));
        ID3D11DeviceContext* context = nullptr;
        if (device) {
            device->GetImmediateContext(&context);
        }
        set_up_overlay(render_d3d11, desc.OutputWindow,
                       [&] { ImGui_ImplDX11_Init(device, context); });
        present_d3d11_ready = true;
    }
    run_overlay_frame();
    return reinterpret_cast<HRESULT(WINAPI*)(IDXGISwapChain*, UINT, UINT)>(present_d3d11_original)(
        swap_chain, sync_interval, flags);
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
    case render_d3d10: ImGui_ImplDX10_RenderDrawData(draw_data); break;
    case render_d3d11: ImGui_ImplDX11_RenderDrawData(draw_data); break;
    case render_opengl: ImGui_ImplOpenGL3_RenderDrawData(draw_data); break;
    default: break;
    }
}
