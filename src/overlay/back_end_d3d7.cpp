// Direct3D 7: a renderer of the overlay's own, with the fixed-function
// pipeline, for the devices of IDirect3D7 on DirectDraw 7:
// - the vertices are pre-transformed (overlay/screen_triangles.h, which
//   also cuts them to their clip rectangles: Direct3D 7 has no scissor
//   test), so the game's matrices are never touched;
// - every state the drawing relies on is set, and each is read first and
//   put back afterwards, with the game's texture and viewport (Direct3D 7
//   devices tell all their states);
// - the font texture is a DirectDraw surface of the overlay's own, in a
//   format the device takes, kept by Direct3D's texture manager where it can
//   be; a texture that the player's Alt+Tab or a mode change lost is made
//   anew;
// - it holds references on its DirectDraw, and once the game has let go of
//   that they are all that is left: the overlay lets go of them too, so
//   that the game's next DirectDraw gets the exclusive full-screen mode,
//   which Windows refuses while the old one lives.
#include "overlay/back_end_d3d7.h"

#include <ddraw.h>
#include <d3d.h>

#include <array>
#include <utility>

#include "overlay/game_window.h"
#include "overlay/overlay_device.h"
#include "overlay/render_back_end.h"
#include "overlay/screen_triangles.h"
#include "startup/log.h"

namespace {

// IID_IDirectDraw7, spelled here so that the plug-in needs no GUID library.
constexpr GUID DIRECT_DRAW_7 = {0x15e65ec0, 0x3b9c, 0x11d2,
                                {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};

// The device set up on. No reference is held: the game may let go of it at
// any time, so that nothing of it is touched but in its own frames.
IDirect3DDevice7* device = nullptr;
IDirectDrawSurface7* font_texture = nullptr;
// The font texture's DirectDraw, for comparison only, the references on it
// that the texture holds, and whether they are being counted (by an AddRef
// and a Release) on this thread.
IDirectDraw7* texture_owner = nullptr;
ULONG references_held = 0;
thread_local bool counting = false;
IDirectDrawSurface7* presented = nullptr;
IDirect3DDevice7* scene_device = nullptr;
ScreenTriangles triangles;

constexpr std::pair<D3DRENDERSTATETYPE, DWORD> RENDER_STATES[] = {
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},
    {D3DRENDERSTATE_ZWRITEENABLE, FALSE},
    {D3DRENDERSTATE_STENCILENABLE, FALSE},
    {D3DRENDERSTATE_ALPHATESTENABLE, FALSE},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
    {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRENDERSTATE_FOGENABLE, FALSE},
    {D3DRENDERSTATE_RANGEFOGENABLE, FALSE},
    {D3DRENDERSTATE_SPECULARENABLE, FALSE},
    {D3DRENDERSTATE_LIGHTING, FALSE},
    {D3DRENDERSTATE_COLORVERTEX, TRUE},
    {D3DRENDERSTATE_CLIPPING, TRUE},
    {D3DRENDERSTATE_CLIPPLANEENABLE, 0},
    {D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_DISABLE},
    {D3DRENDERSTATE_COLORKEYENABLE, FALSE},
    {D3DRENDERSTATE_EDGEANTIALIAS, FALSE},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
    {D3DRENDERSTATE_WRAP0, 0},
};
constexpr std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> STAGE_0_STATES[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE},      {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_DIFFUSE},      {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},      {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {D3DTSS_TEXCOORDINDEX, 0},              {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {D3DTSS_MINFILTER, D3DTFN_LINEAR},      {D3DTSS_MAGFILTER, D3DTFG_LINEAR},
    {D3DTSS_MIPFILTER, D3DTFP_NONE},        {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
};
constexpr std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> STAGE_1_STATES[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}};

// What the drawing changes, as the game had it.
struct GameState {
    std::array<DWORD, std::size(RENDER_STATES)> render;
    std::array<DWORD, std::size(STAGE_0_STATES)> stage_0;
    std::array<DWORD, std::size(STAGE_1_STATES)> stage_1;
    IDirectDrawSurface7* texture;
    D3DVIEWPORT7 viewport;
};

GameState read_game_state() {
    GameState game{};
    for (std::size_t i = 0; i < std::size(RENDER_STATES); ++i) {
        device->GetRenderState(RENDER_STATES[i].first, &game.render[i]);
    }
    for (std::size_t i = 0; i < std::size(STAGE_0_STATES); ++i) {
        device->GetTextureStageState(0, STAGE_0_STATES[i].first, &game.stage_0[i]);
    }
    for (std::size_t i = 0; i < std::size(STAGE_1_STATES); ++i) {
        device->GetTextureStageState(1, STAGE_1_STATES[i].first, &game.stage_1[i]);
    }
    device->GetTexture(0, &game.texture);
    device->GetViewport(&game.viewport);
    return game;
}

void put_back(GameState& game) {
    for (std::size_t i = 0; i < std::size(RENDER_STATES); ++i) {
        device->SetRenderState(RENDER_STATES[i].first, game.render[i]);
    }
    for (std::size_t i = 0; i < std::size(STAGE_0_STATES); ++i) {
        device->SetTextureStageState(0, STAGE_0_STATES[i].first, game.stage_0[i]);
    }
    for (std::size_t i = 0; i < std::size(STAGE_1_STATES); ++i) {
        device->SetTextureStageState(1, STAGE_1_STATES[i].first, game.stage_1[i]);
    }
    device->SetTexture(0, game.texture);
    if (game.texture) {
        game.texture->Release();
    }
    device->SetViewport(&game.viewport);
}

void set_drawing_state(const ImDrawData* data) {
    for (const auto& [state, value] : RENDER_STATES) {
        device->SetRenderState(state, value);
    }
    for (const auto& [state, value] : STAGE_0_STATES) {
        device->SetTextureStageState(0, state, value);
    }
    for (const auto& [state, value] : STAGE_1_STATES) {
        device->SetTextureStageState(1, state, value);
    }
    D3DVIEWPORT7 viewport{0, 0, static_cast<DWORD>(data->DisplaySize.x),
                          static_cast<DWORD>(data->DisplaySize.y), 0.0f, 1.0f};
    device->SetViewport(&viewport);
}

void release_font_texture() {
    if (font_texture) {
        texture_owner = nullptr;
        references_held = 0;
        font_texture->Release();
        font_texture = nullptr;
        ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
}

ULONG references_now(IDirectDraw7* draw) {
    counting = true;
    const ULONG now = draw->AddRef() - 1;
    draw->Release();
    counting = false;
    return now;
}

// The DirectDraw that made the surface, as a pointer to compare.
IDirectDraw7* owner_of(IDirectDrawSurface7* surface) {
    IUnknown* owner = nullptr;
    IDirectDraw7* draw = nullptr;
    if (SUCCEEDED(surface->GetDDInterface(reinterpret_cast<void**>(&owner))) && owner) {
        owner->QueryInterface(DIRECT_DRAW_7, reinterpret_cast<void**>(&draw));
        counting = true;
        owner->Release();
        if (draw) {
            draw->Release();
        }
        counting = false;
    }
    return draw;
}

// The texture formats the device samples: 32 bits with alpha where it has
// them, else 4 bits a channel.
struct FormatChoice {
    DDPIXELFORMAT format;
    AtlasFormat layout;
    bool found_32;
    bool found_16;
};

HRESULT CALLBACK consider_format(DDPIXELFORMAT* format, void* context) {
    auto& choice = *static_cast<FormatChoice*>(context);
    constexpr DWORD RGBA = DDPF_RGB | DDPF_ALPHAPIXELS;
    const bool rgba = (format->dwFlags & RGBA) == RGBA;
    if (rgba && format->dwRGBBitCount == 32 && format->dwRGBAlphaBitMask == 0xFF000000 &&
        format->dwRBitMask == 0xFF0000 && format->dwGBitMask == 0xFF00 &&
        format->dwBBitMask == 0xFF) {
        choice = {*format, AtlasFormat::argb8888, true, choice.found_16};
        return D3DENUMRET_CANCEL;
    }
    if (rgba && !choice.found_16 && format->dwRGBBitCount == 16 &&
        format->dwRGBAlphaBitMask == 0xF000 && format->dwRBitMask == 0xF00 &&
        format->dwGBitMask == 0xF0 && format->dwBBitMask == 0xF) {
        choice = {*format, AtlasFormat::argb4444, false, true};
    }
    return D3DENUMRET_OK;
}

IDirectDraw7* direct_draw_of(IDirect3DDevice7* of) {
    IDirect3D7* d3d = nullptr;
    IDirectDraw7* draw = nullptr;
    if (SUCCEEDED(of->GetDirect3D(&d3d))) {
        d3d->QueryInterface(DIRECT_DRAW_7, reinterpret_cast<void**>(&draw));
        d3d->Release();
    }
    return draw;
}

// Kept by the texture manager where the device has one, else in video
// memory, else in system memory (a software device).
bool make_font_texture() {
    FormatChoice choice{};
    device->EnumTextureFormats(consider_format, &choice);
    IDirectDraw7* draw = direct_draw_of(device);
    if (draw == nullptr || !(choice.found_32 || choice.found_16)) {
        if (draw) {
            draw->Release();
        }
        return false;
    }
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddpfPixelFormat = choice.format;
    constexpr std::pair<DWORD, DWORD> PLACES[] = {{DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE},
                                                  {DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 0},
                                                  {DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 0}};
    const ULONG before = references_now(draw);
    for (const auto& [caps, caps2] : PLACES) {
        desc.ddsCaps.dwCaps = caps;
        desc.ddsCaps.dwCaps2 = caps2;
        if (SUCCEEDED(draw->CreateSurface(&desc, &font_texture, nullptr))) {
            break;
        }
        font_texture = nullptr;
    }
    const ULONG after = references_now(draw);
    draw->Release();
    if (font_texture == nullptr) {
        return false;
    }
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    if (FAILED(font_texture->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
        release_font_texture();
        return false;
    }
    write_atlas_pixels(pixels, width, height, choice.layout, locked.lpSurface, locked.lPitch);
    font_texture->Unlock(nullptr);
    texture_owner = owner_of(font_texture);
    references_held = after - before;
    ImGui::GetIO().Fonts->SetTexID(font_texture);
    return true;
}

bool describe(void* key, FrameSource& source) {
    source.window = find_main_window();
    source.api = render_d3d7;
    source.device = key;
    return true;
}

bool set_up(const FrameSource& source) {
    device = static_cast<IDirect3DDevice7*>(source.device);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "zyn_d3d7";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    log_note("Overlay renderer: Direct3D 7 (fixed function)");
    return true;
}

// The device may be gone already: only the font texture, which is the
// DirectDraw's, is let go of.
IUnknown* release(const FrameSource&) {
    release_font_texture();
    device = nullptr;
    presented = nullptr;
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = nullptr;
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    return nullptr;
}

void invalidate() { release_font_texture(); }

// A device made anew where the game's last one was may be on another
// DirectDraw, whose surfaces the old texture is not one of.
void new_frame() {
    if (font_texture && (font_texture->IsLost() == DDERR_SURFACELOST ||
                         (presented && owner_of(presented) != texture_owner))) {
        release_font_texture();
    }
    if (font_texture == nullptr) {
        make_font_texture();
    }
}

bool picture(void*, PictureFrame& frame) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (presented == nullptr || FAILED(presented->GetSurfaceDesc(&desc))) {
        return false;
    }
    frame.window = find_main_window();
    frame.width = static_cast<int>(desc.dwWidth);
    frame.height = static_cast<int>(desc.dwHeight);
    return frame.window != nullptr;
}

// In a scene of the overlay's own, into the surface presented, bound as the
// render target for it where the game left another bound. The game's states
// are read before, and put back after its target is bound again: binding a
// target may reset the viewport.
void render(void* key, ImDrawData* data) {
    if (key != device || font_texture == nullptr || presented == nullptr ||
        data->DisplaySize.x <= 0.0f || data->DisplaySize.y <= 0.0f) {
        return;
    }
    make_screen_triangles(data, triangles);
    GameState game = read_game_state();
    IDirectDrawSurface7* game_target = nullptr;
    device->GetRenderTarget(&game_target);
    const bool retarget = game_target != presented;
    if (!retarget || SUCCEEDED(device->SetRenderTarget(presented, 0))) {
        if (SUCCEEDED(device->BeginScene())) {
            scene_device = device;
            set_drawing_state(data);
            for (const TriangleBatch& batch : triangles.batches) {
                device->SetTexture(0, static_cast<IDirectDrawSurface7*>(batch.texture));
                device->DrawPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT,
                                      &triangles.vertices[batch.first],
                                      static_cast<DWORD>(batch.count), 0);
            }
            device->EndScene();
            scene_device = nullptr;
        }
        if (retarget && game_target) {
            device->SetRenderTarget(game_target, 0);
        }
    }
    put_back(game);
    if (game_target) {
        game_target->Release();
    }
}

}  // namespace

const RenderBackEnd d3d7_back_end = {
    .api = render_d3d7,
    .describe = describe,
    .set_up = set_up,
    .release = release,
    .invalidate = invalidate,
    .fonts_changed = release_font_texture,
    .new_frame = new_frame,
    .picture = picture,
    .render = render,
};

void d3d7_present_from(IDirectDrawSurface7* surface) { presented = surface; }

ULONG d3d7_direct_draw_released(IDirectDraw7* released, ULONG left) {
    if (released != texture_owner || device == nullptr || counting ||
        (left != 0 && left != references_held)) {
        return left;
    }
    if (left == 0) {
        texture_owner = nullptr;  // gone, with no reference of the texture's on it
    }
    overlay_lets_go_of(render_d3d7, device);
    return 0;
}

IDirect3DDevice7* d3d7_device_in_overlay_scene() { return scene_device; }
