// Direct3D 11: Dear ImGui's DX11 renderer on the device of the game's swap
// chain and its immediate context, drawing into the swap chain's back buffer
// (overlay/dxgi_frames.h). What it makes is made once per device: a new font
// atlas only makes the font texture anew, not the shaders. The hull, domain
// and compute shaders, which the renderer unbinds and leaves unbound, are
// put back.
#include <d3d11.h>

// Compiled here, not alone: its data and its font texture's helper are used.
#include "imgui_impl_dx11.cpp"
#include "overlay/dxgi_frames.h"

namespace {

ID3D11Device* device_in_use = nullptr;
ID3D11DeviceContext* context_in_use = nullptr;

// A stage's shader with its class instances, bound again by put_back.
template <typename Shader>
struct BoundShader {
    Shader* shader = nullptr;
    ID3D11ClassInstance* instances[256] = {};  // the most a stage takes
    UINT instance_count = 256;

    template <typename Get>
    void take(Get get) {
        get(&shader, instances, &instance_count);
    }
    template <typename Set>
    void put_back(Set set) {
        set(shader, instances, instance_count);
        if (shader) {
            shader->Release();
        }
        for (UINT i = 0; i < instance_count; ++i) {
            if (instances[i]) {
                instances[i]->Release();
            }
        }
    }
};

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

void fonts_changed() {
    ImGui_ImplDX11_Data* data = ImGui_ImplDX11_GetBackendData();
    if (data->pFontSampler == nullptr) {
        return;  // nothing made yet: the next new frame makes it all
    }
    data->pFontTextureView->Release();
    data->pFontTextureView = nullptr;
    data->pFontSampler->Release();
    data->pFontSampler = nullptr;
    ImGui_ImplDX11_CreateFontsTexture();
}

void new_frame() { ImGui_ImplDX11_NewFrame(); }

bool picture(void* key, PictureFrame& frame) { return dxgi_picture(key, frame); }

void render(void* key, ImDrawData* draw_data) {
    auto* target = back_buffer_target<ID3D11Resource, ID3D11Texture2D, ID3D11RenderTargetView,
                                      D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        static_cast<IDXGISwapChain*>(key), device_in_use, context_in_use);
    ID3D11DeviceContext* context = context_in_use;
    render_into<ID3D11RenderTargetView, ID3D11DepthStencilView,
                D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT>(
        context, target, [&](ID3D11RenderTargetView* drawn_into) {
            if (drawn_into) {
                D3D11_RENDER_TARGET_VIEW_DESC desc{};
                drawn_into->GetDesc(&desc);
                if (is_srgb_format(desc.Format)) {
                    linearise_colours(draw_data);
                }
            }
            BoundShader<ID3D11HullShader> hull;
            BoundShader<ID3D11DomainShader> domain;
            BoundShader<ID3D11ComputeShader> compute;
            hull.take([&](auto... a) { context->HSGetShader(a...); });
            domain.take([&](auto... a) { context->DSGetShader(a...); });
            compute.take([&](auto... a) { context->CSGetShader(a...); });
            ImGui_ImplDX11_RenderDrawData(draw_data);
            hull.put_back([&](auto... a) { context->HSSetShader(a...); });
            domain.put_back([&](auto... a) { context->DSSetShader(a...); });
            compute.put_back([&](auto... a) { context->CSSetShader(a...); });
        });
}

}  // namespace

const RenderBackEnd d3d11_back_end = {
    .api = render_d3d11,
    .describe = describe,
    .set_up = set_up,
    .release = release,
    .invalidate = invalidate,
    .fonts_changed = fonts_changed,
    .new_frame = new_frame,
    .picture = picture,
    .render = render,
};
