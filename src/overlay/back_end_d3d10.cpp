// Direct3D 10: Dear ImGui's DX10 renderer on the device of the game's swap
// chain, drawing into the swap chain's back buffer (overlay/dxgi_frames.h).
// What it makes is made once per device: a new font atlas only makes the
// font texture anew, not the shaders.
#include <d3d10.h>

// Compiled here, not alone: its data and its font texture's helper are used.
#include "imgui_impl_dx10.cpp"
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

void fonts_changed() {
    ImGui_ImplDX10_Data* data = ImGui_ImplDX10_GetBackendData();
    if (data->pFontSampler == nullptr) {
        return;  // nothing made yet: the next new frame makes it all
    }
    data->pFontTextureView->Release();
    data->pFontTextureView = nullptr;
    data->pFontSampler->Release();
    data->pFontSampler = nullptr;
    ImGui_ImplDX10_CreateFontsTexture();
}

void new_frame() { ImGui_ImplDX10_NewFrame(); }

bool picture(void* key, PictureFrame& frame) { return dxgi_picture(key, frame); }

void render(void* key, ImDrawData* draw_data) {
    auto* target = back_buffer_target<ID3D10Resource, ID3D10Texture2D, ID3D10RenderTargetView,
                                      D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        static_cast<IDXGISwapChain*>(key), device_in_use, device_in_use);
    render_into<ID3D10RenderTargetView, ID3D10DepthStencilView,
                D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        device_in_use, target, [&](ID3D10RenderTargetView* drawn_into) {
            if (drawn_into) {
                D3D10_RENDER_TARGET_VIEW_DESC desc{};
                drawn_into->GetDesc(&desc);
                if (is_srgb_format(desc.Format)) {
                    linearise_colours(draw_data);
                }
            }
            ImGui_ImplDX10_RenderDrawData(draw_data);
        });
}

}  // namespace

const RenderBackEnd d3d10_back_end = {
    .api = render_d3d10,
    .describe = describe,
    .set_up = set_up,
    .release = release,
    .invalidate = invalidate,
    .fonts_changed = fonts_changed,
    .new_frame = new_frame,
    .picture = picture,
    .render = render,
};
