// What the Direct3D 10 and 11 back ends (overlay/back_end_d3d10.cpp,
// back_end_d3d11.cpp) share: both present through a DXGI swap chain, and
// draw into its back buffer, bound alone (no depth buffer) for the overlay's
// draw calls, whatever the game left bound. So the overlay shows also in
// games that copy their picture into the back buffer or unbind their
// targets before presenting, and never in a texture the game renders into.
// The game's own view of the back buffer is drawn through where it is bound;
// a view is made for the frame only where none is. The game's targets are
// bound again afterwards, and the back ends put its viewports back.
//
//   describe_dxgi_frame(swap_chain, source, render_d3d11);
//   ID3D11RenderTargetView* view = back_buffer_target<...>(swap_chain, device, context);
#pragma once

#include <dxgi.h>

#include <imgui.h>

#include "overlay/render_back_end.h"

// The source of a DXGI frame. d3d10.dll may be loaded in a game that
// presents with Direct3D 11 (and Direct3D 10 devices also answer as
// Direct3D 11 ones on some systems): the API `first` is asked first. No
// reference is kept: the swap chain keeps its device, and the device its
// immediate context.
bool describe_dxgi_frame(void* key, FrameSource& source, RenderApi first);

// The swap chain's buffers, shown in its output window.
bool dxgi_picture(void* key, PictureFrame& frame);

// Whether colours written through a view of `format` are converted from
// linear to sRGB.
bool is_srgb_format(DXGI_FORMAT format);

// Dear ImGui's colours are sRGB values: drawn through a view that converts,
// they are given as the linear values it converts back to them.
void linearise_colours(ImDrawData* draw_data);

// A view of the swap chain's back buffer: the game's own bound one where it
// is there, else one made with `device`; null when there is none. The
// caller releases it.
template <typename Resource, typename Texture, typename View, unsigned SLOTS, typename Device,
          typename Context>
View* back_buffer_target(IDXGISwapChain* swap_chain, Device* device, Context* context) {
    Texture* buffer = nullptr;
    if (FAILED(swap_chain->GetBuffer(0, __uuidof(Texture), reinterpret_cast<void**>(&buffer)))) {
        return nullptr;
    }
    View* bound[SLOTS] = {};
    context->OMGetRenderTargets(SLOTS, bound, nullptr);
    View* view = nullptr;
    for (View* candidate : bound) {
        if (candidate == nullptr) {
            continue;
        }
        Resource* resource = nullptr;
        candidate->GetResource(&resource);
        if (view == nullptr && resource == static_cast<Resource*>(buffer)) {
            view = candidate;
        } else {
            candidate->Release();
        }
        resource->Release();
    }
    if (view == nullptr && FAILED(device->CreateRenderTargetView(buffer, nullptr, &view))) {
        view = nullptr;
    }
    buffer->Release();
    return view;
}

// Binds `target` alone for `draw`, then the game's targets as they were, and
// lets go of the view. Without a target the overlay draws into the game's
// first one, without its depth buffer.
template <typename View, typename DepthView, unsigned SLOTS, typename Context, typename Draw>
void render_into(Context* context, View* target, Draw draw) {
    View* game_targets[SLOTS] = {};
    DepthView* game_depth = nullptr;
    context->OMGetRenderTargets(SLOTS, game_targets, &game_depth);
    View* drawn_into = target ? target : game_targets[0];
    context->OMSetRenderTargets(drawn_into ? 1 : 0, drawn_into ? &drawn_into : nullptr, nullptr);
    draw(drawn_into);
    context->OMSetRenderTargets(SLOTS, game_targets, game_depth);
    for (View* game_target : game_targets) {
        if (game_target) {
            game_target->Release();
        }
    }
    if (game_depth) {
        game_depth->Release();
    }
    if (target) {
        target->Release();
    }
}
