// Direct3D 9: Dear ImGui's DX9 renderer on the game's device.
#include "overlay/back_end_d3d9.h"

#include <d3d9.h>

#include "imgui_impl_dx9.h"
#include "overlay/game_window.h"
#include "overlay/render_back_end.h"

namespace {

IDirect3DDevice9* scene_device = nullptr;

// A device with neither a focus window nor a window in its presentation
// parameters draws into the game's main window.
bool describe(void* key, FrameSource& source) {
    auto* device = static_cast<IDirect3DDevice9*>(key);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    device->GetCreationParameters(&creation);
    source.window = creation.hFocusWindow;
    if (source.window == nullptr) {
        // A windowed device may be made without a focus window; its
        // presentation parameters then name the window it draws into.
        IDirect3DSwapChain9* swap_chain = nullptr;
        D3DPRESENT_PARAMETERS parameters{};
        if (SUCCEEDED(device->GetSwapChain(0, &swap_chain))) {
            swap_chain->GetPresentParameters(&parameters);
            swap_chain->Release();
        }
        source.window = parameters.hDeviceWindow ? parameters.hDeviceWindow : find_main_window();
    }
    source.api = render_d3d9;
    source.device = device;
    return true;
}

bool set_up(const FrameSource& source) {
    return ImGui_ImplDX9_Init(static_cast<IDirect3DDevice9*>(source.device));
}

IUnknown* release(const FrameSource& source) {
    auto* device = static_cast<IDirect3DDevice9*>(source.device);
    device->AddRef();
    ImGui_ImplDX9_Shutdown();
    return device;
}

void invalidate() { ImGui_ImplDX9_InvalidateDeviceObjects(); }

void new_frame() { ImGui_ImplDX9_NewFrame(); }

// At Present: in a scene of the overlay's own, with the back buffer of the
// device's swap chain 0 as render target 0, whatever the game left bound. The
// game's own target is bound again afterwards, and its viewport (which
// setting a target resets) put back.
void render(void* key, ImDrawData* draw_data) {
    auto* device = static_cast<IDirect3DDevice9*>(key);
    IDirect3DSurface9* back_buffer = nullptr;
    IDirect3DSurface9* game_target = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
        return;
    }
    device->GetRenderTarget(0, &game_target);
    D3DVIEWPORT9 game_viewport{};
    device->GetViewport(&game_viewport);
    const bool retarget = back_buffer != game_target;
    if (retarget) {
        device->SetRenderTarget(0, back_buffer);
    }
    if (SUCCEEDED(device->BeginScene())) {
        scene_device = device;
        ImGui_ImplDX9_RenderDrawData(draw_data);
        device->EndScene();
        scene_device = nullptr;
    }
    if (retarget && game_target) {
        device->SetRenderTarget(0, game_target);
        device->SetViewport(&game_viewport);
    }
    if (game_target) {
        game_target->Release();
    }
    back_buffer->Release();
}

}  // namespace

const RenderBackEnd d3d9_back_end = {
    render_d3d9, describe, set_up, release, invalidate, new_frame, render,
};

IDirect3DDevice9* device_in_overlay_scene() { return scene_device; }

bool d3d9_renders_into_back_buffer(IDirect3DDevice9* device) {
    IDirect3DSurface9* back_buffer = nullptr;
    IDirect3DSurface9* target = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
    device->GetRenderTarget(0, &target);
    const bool same = back_buffer != nullptr && back_buffer == target;
    if (back_buffer) {
        back_buffer->Release();
    }
    if (target) {
        target->Release();
    }
    return same;
}

void render_d3d9_in_scene(void*, ImDrawData* draw_data) { ImGui_ImplDX9_RenderDrawData(draw_data); }
