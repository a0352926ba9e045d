/*
 * Picks the table of functions for a render API, with a table of stubs as the fallback, so that
 * callers can call through any member without a null check.
 */
#include "overlay/render_back_end.h"

namespace {

// False stops a caller at its first step, before set_up or a frame.
bool describe_nothing(void*, FrameSource&) { return false; }
bool set_up_nothing(const FrameSource&) { return false; }
IUnknown* release_nothing(const FrameSource&) { return nullptr; }
void do_nothing() {}
bool no_picture(void*, PictureFrame&) { return false; }
void render_nothing(void*, ImDrawData*) {}

const RenderBackEnd no_back_end = {
    .api = render_none,
    .describe = describe_nothing,
    .set_up = set_up_nothing,
    .release = release_nothing,
    .invalidate = do_nothing,
    .fonts_changed = do_nothing,
    .new_frame = do_nothing,
    .picture = no_picture,
    .render = render_nothing,
};

}  // namespace

const RenderBackEnd& render_back_end(RenderApi api) {
    switch (api) {
    case render_d3d9: return d3d9_back_end;
    case render_d3d10: return d3d10_back_end;
    case render_d3d11: return d3d11_back_end;
    case render_opengl: return opengl_back_end;
    case render_d3d8: return d3d8_back_end;
    case render_d3d7: return d3d7_back_end;
    // render_none comes here, and so do render_d3d12 and render_vulkan.
    default: return no_back_end;
    }
}
