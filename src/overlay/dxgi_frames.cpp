#include "overlay/dxgi_frames.h"

#include <d3d10.h>
#include <d3d11.h>

#include "overlay/game_window.h"

bool describe_dxgi_frame(void* key, FrameSource& source, RenderApi first) {
    auto* swap_chain = static_cast<IDXGISwapChain*>(key);
    DXGI_SWAP_CHAIN_DESC desc{};
    swap_chain->GetDesc(&desc);
    source.window = desc.OutputWindow ? desc.OutputWindow : find_main_window();
    auto ask = [&](RenderApi api) {
        const IID& wanted = api == render_d3d10 ? __uuidof(ID3D10Device) : __uuidof(ID3D11Device);
        void* device = nullptr;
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
