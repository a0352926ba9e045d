// Direct3D 9: Dear ImGui's DX9 back end makes the font texture on the game's
// device; the draw calls are the overlay's own, so that the game's device is
// left as the game set it:
// - the vertices are given in screen space (pre-transformed), so the
//   world, view and projection matrices are never touched: a pure device
//   cannot tell them, and a fixed-function game that sets them only at a
//   resize would draw with ours;
// - every state the drawing relies on is set (colour writes, sRGB writes,
//   texture transforms and coordinates, sRGB reads among the ones Dear ImGui
//   leaves as they are), and everything is put back with one state block,
//   made once per device (not at every frame).
#include "overlay/back_end_d3d9.h"

#include <d3d9.h>

#include <cstring>
#include <utility>

#include "imgui_impl_dx9.h"
#include "overlay/game_window.h"
#include "overlay/render_back_end.h"

namespace {

constexpr int MORE_VERTICES = 5000;
constexpr int MORE_INDICES = 10000;

struct ScreenVertex {
    float position[4];  // x, y, z, 1 / w
    D3DCOLOR colour;
    float uv[2];
};
constexpr DWORD SCREEN_VERTEX_FORMAT = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// What the overlay makes on the device, besides the font texture: all of it
// goes before a reset, and is made again at the next frame that draws.
struct DeviceObjects {
    IDirect3DVertexBuffer9* vertices = nullptr;
    int vertex_capacity = 0;
    IDirect3DIndexBuffer9* indices = nullptr;
    int index_capacity = 0;
    IDirect3DStateBlock9* game_state = nullptr;  // captured and applied around each draw
};
DeviceObjects objects;

IDirect3DDevice9* scene_device = nullptr;

template <typename T>
void let_go(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

void release_device_objects() {
    let_go(objects.vertices);
    let_go(objects.indices);
    let_go(objects.game_state);
    objects = {};
}

bool make_room(IDirect3DDevice9* device, const ImDrawData* data) {
    if (objects.vertex_capacity < data->TotalVtxCount) {
        let_go(objects.vertices);
        objects.vertex_capacity = 0;
        const int capacity = data->TotalVtxCount + MORE_VERTICES;
        if (FAILED(device->CreateVertexBuffer(capacity * sizeof(ScreenVertex),
                                              D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                              SCREEN_VERTEX_FORMAT, D3DPOOL_DEFAULT,
                                              &objects.vertices, nullptr))) {
            return false;
        }
        objects.vertex_capacity = capacity;
    }
    if (objects.index_capacity < data->TotalIdxCount) {
        let_go(objects.indices);
        objects.index_capacity = 0;
        const int capacity = data->TotalIdxCount + MORE_INDICES;
        if (FAILED(device->CreateIndexBuffer(
                capacity * sizeof(ImDrawIdx), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                sizeof(ImDrawIdx) == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                &objects.indices, nullptr))) {
            return false;
        }
        objects.index_capacity = capacity;
    }
    return objects.game_state != nullptr ||
           SUCCEEDED(device->CreateStateBlock(D3DSBT_ALL, &objects.game_state));
}

// Dear ImGui's colours are RGBA, Direct3D 9's ARGB. A pixel's centre lies on
// whole coordinates: half a pixel up and left of Dear ImGui's.
bool fill_buffers(const ImDrawData* data) {
    ScreenVertex* vertex = nullptr;
    ImDrawIdx* index = nullptr;
    if (FAILED(objects.vertices->Lock(0, data->TotalVtxCount * sizeof(ScreenVertex),
                                      reinterpret_cast<void**>(&vertex), D3DLOCK_DISCARD))) {
        return false;
    }
    if (FAILED(objects.indices->Lock(0, data->TotalIdxCount * sizeof(ImDrawIdx),
                                     reinterpret_cast<void**>(&index), D3DLOCK_DISCARD))) {
        objects.vertices->Unlock();
        return false;
    }
    const float left = data->DisplayPos.x + 0.5f;
    const float top = data->DisplayPos.y + 0.5f;
    for (const ImDrawList* list : data->CmdLists) {
        for (const ImDrawVert& source : list->VtxBuffer) {
            const ImU32 c = source.col;
            *vertex++ = {{source.pos.x - left, source.pos.y - top, 0.0f, 1.0f},
                         (c & 0xFF00FF00) | ((c & 0xFF0000) >> 16) | ((c & 0xFF) << 16),
                         {source.uv.x, source.uv.y}};
        }
        std::memcpy(index, list->IdxBuffer.Data, list->IdxBuffer.Size * sizeof(ImDrawIdx));
        index += list->IdxBuffer.Size;
    }
    objects.vertices->Unlock();
    objects.indices->Unlock();
    return true;
}

void set_drawing_state(IDirect3DDevice9* device, const ImDrawData* data) {
    D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(data->DisplaySize.x),
                          static_cast<DWORD>(data->DisplaySize.y), 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->SetPixelShader(nullptr);
    device->SetVertexShader(nullptr);
    device->SetFVF(SCREEN_VERTEX_FORMAT);
    device->SetStreamSource(0, objects.vertices, 0, sizeof(ScreenVertex));
    device->SetIndices(objects.indices);
    static constexpr std::pair<D3DRENDERSTATETYPE, DWORD> RENDER_STATES[] = {
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA},
        {D3DRS_SCISSORTESTENABLE, TRUE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_RANGEFOGENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_CLIPPING, TRUE},
        // Dear ImGui's colours are meant as they are: no conversion on write.
        {D3DRS_SRGBWRITEENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                     D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA},
    };
    for (const auto& [state, value] : RENDER_STATES) {
        device->SetRenderState(state, value);
    }
    static constexpr std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> STAGE_0_STATES[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE},     {D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {D3DTSS_COLORARG2, D3DTA_DIFFUSE},     {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},     {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {D3DTSS_TEXCOORDINDEX, 0},             {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    };
    for (const auto& [state, value] : STAGE_0_STATES) {
        device->SetTextureStageState(0, state, value);
    }
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, FALSE);
}

void draw_lists(IDirect3DDevice9* device, const ImDrawData* data) {
    int vertex_offset = 0;
    int index_offset = 0;
    for (const ImDrawList* list : data->CmdLists) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback) {
                continue;  // the overlay adds none
            }
            const ImVec4 clip = command.ClipRect;
            const RECT scissor{static_cast<LONG>(clip.x - data->DisplayPos.x),
                               static_cast<LONG>(clip.y - data->DisplayPos.y),
                               static_cast<LONG>(clip.z - data->DisplayPos.x),
                               static_cast<LONG>(clip.w - data->DisplayPos.y)};
            if (scissor.right <= scissor.left || scissor.bottom <= scissor.top) {
                continue;
            }
            device->SetTexture(0, static_cast<IDirect3DTexture9*>(command.GetTexID()));
            device->SetScissorRect(&scissor);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, command.VtxOffset + vertex_offset, 0,
                                         list->VtxBuffer.Size, command.IdxOffset + index_offset,
                                         command.ElemCount / 3);
        }
        vertex_offset += list->VtxBuffer.Size;
        index_offset += list->IdxBuffer.Size;
    }
}

// Into whatever target is bound, in the scene under way.
void draw(IDirect3DDevice9* device, const ImDrawData* data) {
    if (data->DisplaySize.x <= 0.0f || data->DisplaySize.y <= 0.0f || !make_room(device, data) ||
        FAILED(objects.game_state->Capture())) {
        return;
    }
    if (fill_buffers(data)) {
        set_drawing_state(device, data);
        draw_lists(device, data);
    }
    objects.game_state->Apply();
}

// A device with neither a focus window nor a window in its presentation
// parameters draws into the game's main window.
bool describe(void* key, FrameSource& source) {
    auto* device = static_cast<IDirect3DDevice9*>(key);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    device->GetCreationParameters(&creation);
    source.window = creation.hFocusWindow;
    if (source.window == nullptr) {
        // A windowed device may be made without a focus window; its
        // presentation parameters then name the window it draws into.
        IDirect3DSwapChain9* swap_chain = nullptr;
        D3DPRESENT_PARAMETERS parameters{};
        if (SUCCEEDED(device->GetSwapChain(0, &swap_chain))) {
            swap_chain->GetPresentParameters(&parameters);
            swap_chain->Release();
        }
        source.window = parameters.hDeviceWindow ? parameters.hDeviceWindow : find_main_window();
    }
    source.api = render_d3d9;
    source.device = device;
    return true;
}

bool set_up(const FrameSource& source) {
    return ImGui_ImplDX9_Init(static_cast<IDirect3DDevice9*>(source.device));
}

void invalidate() {
    release_device_objects();
    ImGui_ImplDX9_InvalidateDeviceObjects();
}

IUnknown* release(const FrameSource& source) {
    auto* device = static_cast<IDirect3DDevice9*>(source.device);
    device->AddRef();
    release_device_objects();
    ImGui_ImplDX9_Shutdown();
    return device;
}

// Dear ImGui's device objects are the font texture alone; the next new
// frame makes it anew.
void fonts_changed() { ImGui_ImplDX9_InvalidateDeviceObjects(); }

void new_frame() { ImGui_ImplDX9_NewFrame(); }

// The back buffer of swap chain 0, shown in the device window of its
// presentation parameters (or the focus window where it names none).
bool picture(void* key, PictureFrame& frame) {
    auto* device = static_cast<IDirect3DDevice9*>(key);
    IDirect3DSwapChain9* swap_chain = nullptr;
    if (FAILED(device->GetSwapChain(0, &swap_chain))) {
        return false;
    }
    D3DPRESENT_PARAMETERS parameters{};
    swap_chain->GetPresentParameters(&parameters);
    swap_chain->Release();
    frame.window = parameters.hDeviceWindow;
    if (frame.window == nullptr) {
        D3DDEVICE_CREATION_PARAMETERS creation{};
        device->GetCreationParameters(&creation);
        frame.window = creation.hFocusWindow;
    }
    frame.width = static_cast<int>(parameters.BackBufferWidth);
    frame.height = static_cast<int>(parameters.BackBufferHeight);
    return frame.window != nullptr;
}

// At Present: in a scene of the overlay's own, with the back buffer of the
// device's swap chain 0 as render target 0, whatever the game left bound. The
// game's own target is bound again afterwards, and its viewport (which
// setting a target resets) put back.
void render(void* key, ImDrawData* draw_data) {
    auto* device = static_cast<IDirect3DDevice9*>(key);
    IDirect3DSurface9* back_buffer = nullptr;
    IDirect3DSurface9* game_target = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
        return;
    }
    device->GetRenderTarget(0, &game_target);
    D3DVIEWPORT9 game_viewport{};
    device->GetViewport(&game_viewport);
    const bool retarget = back_buffer != game_target;
    if (retarget) {
        device->SetRenderTarget(0, back_buffer);
    }
    if (SUCCEEDED(device->BeginScene())) {
        scene_device = device;
        draw(device, draw_data);
        device->EndScene();
        scene_device = nullptr;
    }
    if (retarget && game_target) {
        device->SetRenderTarget(0, game_target);
        device->SetViewport(&game_viewport);
    }
    if (game_target) {
        game_target->Release();
    }
    back_buffer->Release();
}

}  // namespace

const RenderBackEnd d3d9_back_end = {
    .api = render_d3d9,
    .describe = describe,
    .set_up = set_up,
    .release = release,
    .invalidate = invalidate,
    .fonts_changed = fonts_changed,
    .new_frame = new_frame,
    .picture = picture,
    .render = render,
};

IDirect3DDevice9* device_in_overlay_scene() { return scene_device; }

bool d3d9_renders_into_back_buffer(IDirect3DDevice9* device) {
    IDirect3DSurface9* back_buffer = nullptr;
    IDirect3DSurface9* target = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
    device->GetRenderTarget(0, &target);
    const bool same = back_buffer != nullptr && back_buffer == target;
    if (back_buffer) {
        back_buffer->Release();
    }
    if (target) {
        target->Release();
    }
    return same;
}

void render_d3d9_in_scene(void* device, ImDrawData* draw_data) {
    draw(static_cast<IDirect3DDevice9*>(device), draw_data);
}
