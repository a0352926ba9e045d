#include "overlay/back_buffer_target.h"

#include <d3d10.h>
#include <d3d11.h>

#include "imgui_impl_dx10.h"
#include "imgui_impl_dx11.h"

namespace {

// An ID3D10RenderTargetView or ID3D11RenderTargetView, and the back buffer
// it was made for. The view keeps that buffer alive, so the address cannot
// be taken by another buffer while it is held.
IUnknown* view = nullptr;
void* viewed_buffer = nullptr;

template <typename Texture, typename View, typename Device>
View* back_buffer_view(IDXGISwapChain* swap_chain, Device* device) {
    Texture* buffer = nullptr;
    if (swap_chain == nullptr ||
        FAILED(swap_chain->GetBuffer(0, __uuidof(Texture), reinterpret_cast<void**>(&buffer)))) {
        return nullptr;
    }
    if (buffer != viewed_buffer) {
        release_back_buffer_view();
        View* made = nullptr;
        if (SUCCEEDED(device->CreateRenderTargetView(buffer, nullptr, &made))) {
            view = made;
            viewed_buffer = buffer;
        }
    }
    buffer->Release();
    return static_cast<View*>(view);
}

// Binds `target` alone for `render`, then the game's targets as they were.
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
}

}  // namespace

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

void release_back_buffer_view() {
    if (view) {
        view->Release();
    }
    view = nullptr;
    viewed_buffer = nullptr;
}
