// What the overlay does with each render API, one record per API, each in a
// file of its own (overlay/back_end_*.cpp), as Dear ImGui's own back ends are:
// the rest of the overlay calls these and names no API. Adding an API is
// adding its file and its line in render_back_end().
//
//   const RenderBackEnd& back_end = render_back_end(render_d3d11);
//   FrameSource source;
//   if (back_end.describe(swap_chain, source) && back_end.set_up(source)) {
//       back_end.new_frame();  ImGui_ImplWin32_NewFrame();
//       if (PictureFrame picture; back_end.picture(swap_chain, picture))
//           lay_out_in_picture(picture, source.window);
//       ImGui::NewFrame();  ...
//       back_end.render(swap_chain, ImGui::GetDrawData());
//   }
//   back_end.fonts_changed();        // a new atlas, between frames
//   if (IUnknown* last = back_end.release(source)) last->Release();   // outside dear_imgui_lock
//
// All but describe run under dear_imgui_lock (overlay/overlay_lock.h), on the
// thread that presents.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <imgui.h>

#include "overlay/picture_layout.h"
#include "overlay/render_kit.h"

// Where a frame comes from. `device` is the IDirect3DDevice9, ID3D10Device or
// ID3D11Device (with `context`, its immediate context), the OpenGL rendering
// context, or the IDirect3DDevice8 or IDirect3DDevice7; no reference is held
// here.
struct FrameSource {
    RenderApi api = render_none;
    HWND window = nullptr;
    void* device = nullptr;
    void* context = nullptr;
};

struct RenderBackEnd {
    RenderApi api;
    // Fills in the source of the frame `key` names (the Direct3D 9, 8 or 7
    // device, the DXGI swap chain, the OpenGL device context), through calls
    // into the API. The window is always filled in, with the game's main window where
    // the API names none; false when there is no device to draw with. Any
    // thread, no lock.
    bool (*describe)(void* key, FrameSource& source);
    // Dear ImGui's renderer set up on the source's device; false when it
    // cannot draw there, and then nothing of it is left set up.
    bool (*set_up)(const FrameSource& source);
    // Lets go of everything set up on the source's device. The device's last
    // reference may go with it, and a device that goes may send its window
    // messages: the reference returned, or null, is released by the caller
    // once the lock is released.
    IUnknown* (*release)(const FrameSource& source);
    // Every device object dropped (the font texture with them), to be made
    // anew by the next new frame: before a device reset.
    void (*invalidate)();
    // The font texture made anew from the atlas, which changed; the rest,
    // made once per device, is kept.
    void (*fonts_changed)();
    // The renderer's part of a new Dear ImGui frame.
    void (*new_frame)();
    // The size of the picture that the frame `key` presents, and the window
    // it is shown in; false when it cannot be told.
    bool (*picture)(void* key, PictureFrame& frame);
    // Draws `draw_data` into the picture that the frame `key` presents.
    void (*render)(void* key, ImDrawData* draw_data);
};

extern const RenderBackEnd d3d9_back_end;
extern const RenderBackEnd d3d10_back_end;
extern const RenderBackEnd d3d11_back_end;
extern const RenderBackEnd opengl_back_end;
extern const RenderBackEnd d3d8_back_end;
extern const RenderBackEnd d3d7_back_end;

// The record of `api`; for an API without one, a record that describes no
// frame and does nothing.
const RenderBackEnd& render_back_end(RenderApi api);
