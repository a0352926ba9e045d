// Direct3D 11: Dear ImGui's DX11 renderer on the device of the game's swap
// chain and its immediate context, drawing into the swap chain's back buffer.
#include <d3d11.h>

#include "imgui_impl_dx11.h"
#include "overlay/dxgi_frames.h"

namespace {

ID3D11Device* device_in_use = nullptr;
ID3D11DeviceContext* context_in_use = nullptr;

bool describe(void* key, FrameSource& source) {
    return describe_dxgi_frame(key, source, render_d3d11);
}

bool set_up(const FrameSource& source) {
    device_in_use = static_cast<ID3D11Device*>(source.device);
    context_in_use = static_cast<ID3D11DeviceContext*>(source.context);
    return ImGui_ImplDX11_Init(device_in_use, context_in_use);
}

IUnknown* release(const FrameSource& source) {
    auto* device = static_cast<IUnknown*>(source.device);
    device->AddRef();
    ImGui_ImplDX11_Shutdown();
    device_in_use = nullptr;
    context_in_use = nullptr;
    return device;
}

void invalidate() { ImGui_ImplDX11_InvalidateDeviceObjects(); }

void new_frame() { ImGui_ImplDX11_NewFrame(); }

void render(void* key, ImDrawData* draw_data) {
    auto* target = back_buffer_view<ID3D11Texture2D, ID3D11RenderTargetView>(
        static_cast<IDXGISwapChain*>(key), device_in_use);
    render_into<ID3D11RenderTargetView, ID3D11DepthStencilView,
                D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        context_in_use, target, [&] { ImGui_ImplDX11_RenderDrawData(draw_data); });
}

}  // namespace

const RenderBackEnd d3d11_back_end = {
    render_d3d11, describe, set_up, release, invalidate, new_frame, render,
};
