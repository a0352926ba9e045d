// Direct3D 8: Dear ImGui has no renderer of its own for it; this one does
// what its Direct3D 9 renderer does, with the fixed-function pipeline:
// - the vertices are pre-transformed (overlay/screen_triangles.h, which
//   also cuts them to their clip rectangles: Direct3D 8 has no scissor
//   test), so the game's matrices are never touched;
// - every state the drawing relies on is set, and all of the game's are put
//   back with one state block, made once per device and captured and
//   applied around each draw: nothing is read with the device's getters,
//   which a pure device refuses;
// - the font texture is in the managed pool; it and the state block are
//   dropped before a reset and made again by the next frame that draws;
// - no reference of its own is held on the game's device: the font texture
//   holds those its device gives every resource, and once the game has let
//   go of the device they are all that is left, so the overlay lets go of
//   them too. A full-screen game that makes its device anew gets its new
//   one, which Windows refuses while the old one lives.
#include "overlay/back_end_d3d8.h"

#include <d3d8.h>

#include <initializer_list>
#include <utility>

#include "overlay/game_window.h"
#include "overlay/overlay_device.h"
#include "overlay/render_back_end.h"
#include "overlay/screen_triangles.h"
#include "startup/log.h"

namespace {

IDirect3DDevice8* device = nullptr;  // the one set up on
IDirect3DTexture8* font_texture = nullptr;
// The references on the device that the font texture holds, and whether
// they are being counted (by an AddRef and a Release) on this thread.
ULONG references_held = 0;
thread_local bool counting = false;
DWORD game_state = 0;  // the state block, 0 for none
IDirect3DDevice8* scene_device = nullptr;
ScreenTriangles triangles;

void release_font_texture() {
    if (font_texture) {
        references_held = 0;
        font_texture->Release();
        font_texture = nullptr;
        ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
}

// The state block first: the font texture may hold the device's last
// references.
void release_device_objects() {
    if (game_state != 0 && device != nullptr) {
        device->DeleteStateBlock(game_state);
        game_state = 0;
    }
    release_font_texture();
}

ULONG references_now() {
    counting = true;
    const ULONG now = device->AddRef() - 1;
    device->Release();
    counting = false;
    return now;
}

// 32-bit texels where the device has them, else 16-bit ones.
bool make_font_texture() {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    constexpr std::pair<D3DFORMAT, AtlasFormat> FORMATS[] = {
        {D3DFMT_A8R8G8B8, AtlasFormat::argb8888}, {D3DFMT_A4R4G4B4, AtlasFormat::argb4444}};
    const ULONG before = references_now();
    for (const auto& [format, layout] : FORMATS) {
        if (SUCCEEDED(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED,
                                            &font_texture))) {
            D3DLOCKED_RECT locked{};
            if (FAILED(font_texture->LockRect(0, &locked, nullptr, 0))) {
                font_texture->Release();
                font_texture = nullptr;
                return false;
            }
            write_atlas_pixels(pixels, width, height, layout, locked.pBits, locked.Pitch);
            font_texture->UnlockRect(0);
            ImGui::GetIO().Fonts->SetTexID(font_texture);
            references_held = references_now() - before;
            return true;
        }
    }
    font_texture = nullptr;
    return false;
}

void set_drawing_state(const ImDrawData* data) {
    D3DVIEWPORT8 viewport{0, 0, static_cast<DWORD>(data->DisplaySize.x),
                          static_cast<DWORD>(data->DisplaySize.y), 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->SetPixelShader(0);
    device->SetVertexShader(SCREEN_VERTEX_FORMAT);
    static constexpr std::pair<D3DRENDERSTATETYPE, DWORD> RENDER_STATES[] = {
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZENABLE, D3DZB_FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_RANGEFOGENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_EDGEANTIALIAS, FALSE},
        {D3DRS_WRAP0, 0},
        {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                     D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA},
    };
    for (const auto& [state, value] : RENDER_STATES) {
        device->SetRenderState(state, value);
    }
    static constexpr std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> STAGE_0_STATES[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE},      {D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {D3DTSS_COLORARG2, D3DTA_DIFFUSE},      {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},      {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {D3DTSS_TEXCOORDINDEX, 0},              {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {D3DTSS_MINFILTER, D3DTEXF_LINEAR},     {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
        {D3DTSS_MIPFILTER, D3DTEXF_NONE},       {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
        {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
    };
    for (const auto& [state, value] : STAGE_0_STATES) {
        device->SetTextureStageState(0, state, value);
    }
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// The state block, made once per device: false where it cannot be.
bool have_state_block() {
    if (game_state == 0 && FAILED(device->CreateStateBlock(D3DSBT_ALL, &game_state))) {
        game_state = 0;
    }
    return game_state != 0;
}

// Into whatever target is bound, in the scene under way; the caller has the
// game's state captured and applies it afterwards.
void draw(const ImDrawData* data) {
    if (data->DisplaySize.x <= 0.0f || data->DisplaySize.y <= 0.0f) {
        return;
    }
    make_screen_triangles(data, triangles);
    set_drawing_state(data);
    for (const TriangleBatch& batch : triangles.batches) {
        device->SetTexture(0, static_cast<IDirect3DTexture8*>(batch.texture));
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, batch.count / 3,
                                &triangles.vertices[batch.first], sizeof(ScreenVertex));
    }
}

// A device with no focus window draws into the game's main window.
bool describe(void* key, FrameSource& source) {
    auto* described = static_cast<IDirect3DDevice8*>(key);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    described->GetCreationParameters(&creation);
    source.window = creation.hFocusWindow ? creation.hFocusWindow : find_main_window();
    source.api = render_d3d8;
    source.device = described;
    return true;
}

bool set_up(const FrameSource& source) {
    device = static_cast<IDirect3DDevice8*>(source.device);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "zyn_d3d8";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    log_note("Overlay renderer: Direct3D 8 (fixed function)");
    return true;
}

void invalidate() { release_device_objects(); }

// The font texture may hold the device's last references: the caller takes
// one, to let go of with no lock held. A device already gone is not touched.
IUnknown* release(const FrameSource&) {
    IDirect3DDevice8* released = device;
    if (released) {
        released->AddRef();
        release_device_objects();
    } else {
        release_font_texture();  // its device went with no reference of it
    }
    device = nullptr;
    game_state = 0;
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = nullptr;
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    return released;
}

void fonts_changed() { release_font_texture(); }

void new_frame() {
    if (font_texture == nullptr && device != nullptr) {
        make_font_texture();
    }
}

// The back buffer, shown in the focus window (the main window where the
// device has none).
bool picture(void* key, PictureFrame& frame) {
    auto* presenting = static_cast<IDirect3DDevice8*>(key);
    IDirect3DSurface8* back_buffer = nullptr;
    D3DSURFACE_DESC desc{};
    if (FAILED(presenting->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
        return false;
    }
    back_buffer->GetDesc(&desc);
    back_buffer->Release();
    D3DDEVICE_CREATION_PARAMETERS creation{};
    presenting->GetCreationParameters(&creation);
    frame.window = creation.hFocusWindow ? creation.hFocusWindow : find_main_window();
    frame.width = static_cast<int>(desc.Width);
    frame.height = static_cast<int>(desc.Height);
    return frame.window != nullptr;
}

// At Present: in a scene of the overlay's own, with the back buffer as the
// render target, whatever the game left bound. The game's state is captured
// first; its target and depth buffer are bound again afterwards, and its
// state applied after that puts back the viewport that binding resets.
void render(void* key, ImDrawData* draw_data) {
    auto* presenting = static_cast<IDirect3DDevice8*>(key);
    IDirect3DSurface8* back_buffer = nullptr;
    if (presenting != device || font_texture == nullptr || !have_state_block() ||
        FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
        return;
    }
    IDirect3DSurface8* game_target = nullptr;
    IDirect3DSurface8* game_depth = nullptr;
    device->CaptureStateBlock(game_state);
    device->GetRenderTarget(&game_target);
    const bool retarget = back_buffer != game_target;
    if (retarget) {
        device->GetDepthStencilSurface(&game_depth);
        device->SetRenderTarget(back_buffer, nullptr);
    }
    if (SUCCEEDED(device->BeginScene())) {
        scene_device = device;
        draw(draw_data);
        device->EndScene();
        scene_device = nullptr;
    }
    if (retarget && game_target) {
        device->SetRenderTarget(game_target, game_depth);
    }
    device->ApplyStateBlock(game_state);
    for (IDirect3DSurface8* surface : {game_depth, game_target, back_buffer}) {
        if (surface) {
            surface->Release();
        }
    }
}

}  // namespace

const RenderBackEnd d3d8_back_end = {
    .api = render_d3d8,
    .describe = describe,
    .set_up = set_up,
    .release = release,
    .invalidate = invalidate,
    .fonts_changed = fonts_changed,
    .new_frame = new_frame,
    .picture = picture,
    .render = render,
};

IDirect3DDevice8* d3d8_device_in_overlay_scene() { return scene_device; }

bool d3d8_renders_into_back_buffer(IDirect3DDevice8* on) {
    IDirect3DSurface8* back_buffer = nullptr;
    IDirect3DSurface8* target = nullptr;
    on->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
    on->GetRenderTarget(&target);
    const bool same = back_buffer != nullptr && back_buffer == target;
    if (back_buffer) {
        back_buffer->Release();
    }
    if (target) {
        target->Release();
    }
    return same;
}

ULONG d3d8_device_released(IDirect3DDevice8* released, ULONG left) {
    if (released != device || counting) {
        return left;
    }
    if (left == 0) {
        device = nullptr;  // gone, with no reference of the overlay's on it
    } else if (left != references_held) {
        return left;
    }
    overlay_lets_go_of(render_d3d8, released);
    return 0;
}

void render_d3d8_in_scene(void* on, ImDrawData* draw_data) {
    if (on == device && font_texture != nullptr && have_state_block()) {
        device->CaptureStateBlock(game_state);
        draw(draw_data);
        device->ApplyStateBlock(game_state);
    }
}
