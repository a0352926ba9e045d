/*
 * Reads what the overlay needs from a DXGI swap chain, passed as an untyped key, and prepares Dear
 * ImGui's colours for sRGB targets. One path finds the window, API and device to draw with;
 * another gives only the window and buffer size. The colour functions are apart from these: one
 * tests a view's format, the other rewrites the vertices.
 */
#include "overlay/dxgi_frames.h"

#include <d3d10.h>
#include <d3d11.h>

#include <array>
#include <cmath>

#include "overlay/game_window.h"

bool describe_dxgi_frame(void* key, FrameSource& source, RenderApi first) {
    auto* swap_chain = static_cast<IDXGISwapChain*>(key);
    DXGI_SWAP_CHAIN_DESC desc{};
    swap_chain->GetDesc(&desc);
    // A swap chain need not have an output window; the process's main window then stands in.
    source.window = desc.OutputWindow ? desc.OutputWindow : find_main_window();
    auto ask = [&](RenderApi api) {
        const IID& wanted = api == render_d3d10 ? __uuidof(ID3D10Device) : __uuidof(ID3D11Device);
        void* device = nullptr;
        // A refused interface leaves api, device and context as they were, so the second ask below
        // starts clean.
        if (FAILED(swap_chain->GetDevice(wanted, &device))) {
            return false;
        }
        source.api = api;
        source.device = device;
        if (api == render_d3d11) {
            ID3D11DeviceContext* context = nullptr;
            static_cast<ID3D11Device*>(device)->GetImmediateContext(&context);
            source.context = context;
            context->Release();
        }
        static_cast<IUnknown*>(device)->Release();
        return true;
    };
    return first == render_d3d10 ? ask(render_d3d10) || ask(render_d3d11)
                                 : ask(render_d3d11) || ask(render_d3d10);
}

bool dxgi_picture(void* key, PictureFrame& frame) {
    DXGI_SWAP_CHAIN_DESC desc{};
    if (FAILED(static_cast<IDXGISwapChain*>(key)->GetDesc(&desc))) {
        return false;
    }
    // Unlike describe_dxgi_frame, no main window stands in here: without an output window the
    // answer is false, though the size is filled in.
    frame.window = desc.OutputWindow;
    frame.width = static_cast<int>(desc.BufferDesc.Width);
    frame.height = static_cast<int>(desc.BufferDesc.Height);
    return frame.window != nullptr;
}

bool is_srgb_format(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
    case DXGI_FORMAT_BC1_UNORM_SRGB:
    case DXGI_FORMAT_BC2_UNORM_SRGB:
    case DXGI_FORMAT_BC3_UNORM_SRGB:
    case DXGI_FORMAT_BC7_UNORM_SRGB:
        return true;
    default:
        return false;
    }
}

void linearise_colours(ImDrawData* draw_data) {
    // Built once, at the first call, so that each vertex costs three lookups and no pow.
    static const auto linear = [] {
        std::array<unsigned char, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const double value = i / 255.0;
            // For example 128 is 0.502, above the linear stretch, and gives 0.216, stored as 55.
            const double converted =
                value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
            table[i] = static_cast<unsigned char>(std::lround(converted * 255.0));
        }
        return table;
    }();
    // The vertices are changed in place, so each frame's draw data may pass once only: a second
    // pass would turn that 55 into 10.
    for (ImDrawList* list : draw_data->CmdLists) {
        for (ImDrawVert& vertex : list->VtxBuffer) {
            const ImU32 c = vertex.col;  // alpha is not converted
            vertex.col = (c & 0xFF000000) | (ImU32(linear[(c >> 16) & 0xFF]) << 16) |
                         (ImU32(linear[(c >> 8) & 0xFF]) << 8) | linear[c & 0xFF];
        }
    }
}
