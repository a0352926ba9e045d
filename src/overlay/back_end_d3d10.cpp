// Direct3D 10: Dear ImGui's DX10 renderer on the device of the game's swap
// chain, drawing into the swap chain's back buffer.
#include <d3d10.h>

#include "imgui_impl_dx10.h"
#include "overlay/dxgi_frames.h"

namespace {

ID3D10Device* device_in_use = nullptr;

bool describe(void* key, FrameSource& source) {
    return describe_dxgi_frame(key, source, render_d3d10);
}

bool set_up(const FrameSource& source) {
    device_in_use = static_cast<ID3D10Device*>(source.device);
    return ImGui_ImplDX10_Init(device_in_use);
}

IUnknown* release(const FrameSource& source) {
    auto* device = static_cast<IUnknown*>(source.device);
    device->AddRef();
    ImGui_ImplDX10_Shutdown();
    device_in_use = nullptr;
    return device;
}

void invalidate() { ImGui_ImplDX10_InvalidateDeviceObjects(); }

void new_frame() { ImGui_ImplDX10_NewFrame(); }

void render(void* key, ImDrawData* draw_data) {
    auto* target = back_buffer_view<ID3D10Texture2D, ID3D10RenderTargetView>(
        static_cast<IDXGISwapChain*>(key), device_in_use);
    render_into<ID3D10RenderTargetView, ID3D10DepthStencilView,
                D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        device_in_use, target, [&] { ImGui_ImplDX10_RenderDrawData(draw_data); });
}

}  // namespace

const RenderBackEnd d3d10_back_end = {
    render_d3d10, describe, set_up, release, invalidate, new_frame, render,
};
