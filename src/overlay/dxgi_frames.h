// What the Direct3D 10 and 11 back ends (overlay/back_end_d3d10.cpp,
// back_end_d3d11.cpp) share: both present through a DXGI swap chain, and
// draw into its back buffer, bound for the overlay's draw calls only,
// whatever the game left bound. So the overlay shows also in games that copy
// their picture into the back buffer or unbind their targets before
// presenting, and never in a texture the game renders into. The game's own
// targets are bound again afterwards, and the back ends put its viewports
// back.
//
//   describe_dxgi_frame(swap_chain, source, render_d3d11);
//   render_into<ID3D11RenderTargetView, ID3D11DepthStencilView, 8>(context, view, draw);
#pragma once

#include <dxgi.h>

#include "overlay/render_back_end.h"

// The source of a DXGI frame. d3d10.dll may be loaded in a game that
// presents with Direct3D 11 (and Direct3D 10 devices also answer as
// Direct3D 11 ones on some systems): the API `first` is asked first. No
// reference is kept: the swap chain keeps its device, and the device its
// immediate context.
bool describe_dxgi_frame(void* key, FrameSource& source, RenderApi first);

// A view of the swap chain's back buffer, made with `device`; null when
// there is none. The caller releases it.
template <typename Texture, typename View, typename Device>
View* back_buffer_view(IDXGISwapChain* swap_chain, Device* device) {
    Texture* buffer = nullptr;
    if (FAILED(swap_chain->GetBuffer(0, __uuidof(Texture), reinterpret_cast<void**>(&buffer)))) {
        return nullptr;
    }
    View* view = nullptr;
    if (FAILED(device->CreateRenderTargetView(buffer, nullptr, &view))) {
        view = nullptr;
    }
    buffer->Release();
    return view;
}

// Binds `target` alone for `draw`, then the game's targets as they were, and
// lets go of the view. Without a target the overlay draws into the game's.
template <typename View, typename DepthView, unsigned SLOTS, typename Context, typename Draw>
void render_into(Context* context, View* target, Draw draw) {
    if (target == nullptr) {
        draw();
        return;
    }
    View* game_targets[SLOTS] = {};
    DepthView* game_depth = nullptr;
    context->OMGetRenderTargets(SLOTS, game_targets, &game_depth);
    context->OMSetRenderTargets(1, &target, nullptr);
    draw();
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
