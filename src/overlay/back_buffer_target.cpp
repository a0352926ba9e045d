#include "overlay/back_buffer_target.h"

#include <d3d10.h>
#include <d3d11.h>
#include <d3d9.h>

#include "imgui_impl_dx10.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_dx9.h"

namespace {

IDirect3DDevice9* scene_device = nullptr;

// A view of the swap chain's back buffer, made with `device`; null when
// there is none. The caller releases it.
template <typename Texture, typename View, typename Device>
View* back_buffer_view(IDXGISwapChain* swap_chain, Device* device) {
    Texture* buffer = nullptr;
    if (swap_chain == nullptr ||
        FAILED(swap_chain->GetBuffer(0, __uuidof(Texture), reinterpret_cast<void**>(&buffer)))) {
        return nullptr;
    }
    View* view = nullptr;
    if (FAILED(device->CreateRenderTargetView(buffer, nullptr, &view))) {
        view = nullptr;
    }
    buffer->Release();
    return view;
}

// Binds `target` alone for `render`, then the game's targets as they were,
// and lets go of the view.
template <typename View, typename DepthView, unsigned SLOTS, typename Context, typename Render>
void render_into(Context* context, View* target, Render render) {
    if (target == nullptr) {
        render();
        return;
    }
    View* game_targets[SLOTS] = {};
    DepthView* game_depth = nullptr;
    context->OMGetRenderTargets(SLOTS, game_targets, &game_depth);
    context->OMSetRenderTargets(1, &target, nullptr);
    render();
    context->OMSetRenderTargets(SLOTS, game_targets, game_depth);
    for (View* game_target : game_targets) {
        if (game_target) {
            game_target->Release();
        }
    }
    if (game_depth) {
        game_depth->Release();
    }
    target->Release();
}

}  // namespace

void render_d3d9_into_back_buffer(IDirect3DDevice9* device, ImDrawData* draw_data) {
    IDirect3DSurface9* back_buffer = nullptr;
    IDirect3DSurface9* game_target = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
        return;
    }
    device->GetRenderTarget(0, &game_target);
    // Setting a render target resets the viewport; the game's is put back.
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

void render_d3d10_into_back_buffer(IDXGISwapChain* swap_chain, ID3D10Device* device,
                                   ImDrawData* draw_data) {
    auto* target = back_buffer_view<ID3D10Texture2D, ID3D10RenderTargetView>(swap_chain, device);
    render_into<ID3D10RenderTargetView, ID3D10DepthStencilView,
                D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        device, target, [&] { ImGui_ImplDX10_RenderDrawData(draw_data); });
}

void render_d3d11_into_back_buffer(IDXGISwapChain* swap_chain, ID3D11DeviceContext* context,
                                   ImDrawData* draw_data) {
    ID3D11Device* device = nullptr;
    context->GetDevice(&device);
    auto* target = back_buffer_view<ID3D11Texture2D, ID3D11RenderTargetView>(swap_chain, device);
    device->Release();
    render_into<ID3D11RenderTargetView, ID3D11DepthStencilView,
                D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        context, target, [&] { ImGui_ImplDX11_RenderDrawData(draw_data); });
}
