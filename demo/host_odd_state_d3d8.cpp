// Direct3D 8's odd states and pure device (host_odd_state.h). Apart from the
// other APIs': d3d8.h and d3d9.h cannot be in one file.
#include <d3d8.h>

#include <cstring>
#include <initializer_list>

#include "host_odd_state.h"

namespace {

// In IDirect3DDevice8's methods.
constexpr std::size_t GET_TRANSFORM_INDEX = 38;
// Slots in the device's method table, counted from 0 at QueryInterface. method() and
// replace_method() index with them unchecked, so a wrong one reads or replaces another method.
constexpr std::size_t GET_VIEWPORT_INDEX = 41;
constexpr std::size_t GET_RENDER_STATE_INDEX = 51;
constexpr std::size_t GET_TEXTURE_INDEX = 60;
constexpr std::size_t GET_TEXTURE_STAGE_STATE_INDEX = 62;
constexpr std::size_t GET_VERTEX_SHADER_INDEX = 77;

using GetTransform = HRESULT(WINAPI*)(IDirect3DDevice8*, D3DTRANSFORMSTATETYPE, D3DMATRIX*);
using GetViewport = HRESULT(WINAPI*)(IDirect3DDevice8*, D3DVIEWPORT8*);
using GetRenderState = HRESULT(WINAPI*)(IDirect3DDevice8*, D3DRENDERSTATETYPE, DWORD*);
using GetTexture = HRESULT(WINAPI*)(IDirect3DDevice8*, DWORD, IDirect3DBaseTexture8**);
using GetStageState = HRESULT(WINAPI*)(IDirect3DDevice8*, DWORD, D3DTEXTURESTAGESTATETYPE,
                                       DWORD*);
using GetVertexShader = HRESULT(WINAPI*)(IDirect3DDevice8*, DWORD*);

// The device's own getters; with --pure-device the device's methods refuse,
// as a pure device's do, and the checks read through these.
struct {
    GetTransform transform;
    GetViewport viewport;
    GetRenderState render_state;
    GetTexture texture;
    GetStageState stage_state;
    GetVertexShader vertex_shader;
} real{};

HRESULT WINAPI refused(IDirect3DDevice8*, ...) { return D3DERR_INVALIDCALL; }

void* method(IDirect3DDevice8* device, std::size_t index) {
    return (*reinterpret_cast<void***>(device))[index];
}

// The method table normally lies in read-only memory, so the page is made writable for the one
// write. If that is refused, the slot keeps its old entry and the caller is not told.
void replace_method(IDirect3DDevice8* device, std::size_t index, void* with) {
    void** slot = *reinterpret_cast<void***>(device) + index;
    DWORD protection = 0;
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        *slot = with;
        // VirtualProtect fails without somewhere to put the old protection, so the variable serves
        // for both.
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
}

// Fills `real` once, with `transform` as the mark that it is done. It has to run before
// replace_method: afterwards the table would give `refused` in place of the getters.
void find_getters(IDirect3DDevice8* device) {
    if (real.transform == nullptr) {
        real.transform = reinterpret_cast<GetTransform>(method(device, GET_TRANSFORM_INDEX));
        real.viewport = reinterpret_cast<GetViewport>(method(device, GET_VIEWPORT_INDEX));
        real.render_state =
            reinterpret_cast<GetRenderState>(method(device, GET_RENDER_STATE_INDEX));
        real.texture = reinterpret_cast<GetTexture>(method(device, GET_TEXTURE_INDEX));
        real.stage_state =
            reinterpret_cast<GetStageState>(method(device, GET_TEXTURE_STAGE_STATE_INDEX));
        real.vertex_shader =
            reinterpret_cast<GetVertexShader>(method(device, GET_VERTEX_SHADER_INDEX));
    }
}

// A diagonal matrix: scaled(2.0f) has 2, 2, 2, 1 on the diagonal and zeros elsewhere.
D3DMATRIX scaled(float by) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = by;
    m._44 = 1.0f;
    return m;
}

// Paired by index with MATRIX_VALUES: world is scaled by 2, view by 3, projection by 0.25. The
// loops that set and check them count to 3.
constexpr D3DTRANSFORMSTATETYPE MATRICES[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
const D3DMATRIX MATRIX_VALUES[] = {scaled(2.0f), scaled(3.0f), scaled(0.25f)};
const D3DMATRIX ZEROS{};
// A part of the picture, and a format of the game's own vertices.
constexpr D3DVIEWPORT8 GAME_VIEWPORT{100, 50, 400, 300, 0.25f, 0.75f};
// Direct3D 8's SetVertexShader takes a vertex format code as well as a shader handle, so this goes
// there directly.
constexpr DWORD GAME_VERTICES = D3DFVF_XYZ | D3DFVF_NORMAL;

bool pure_device = false;
bool odd_states_set = false;
IDirect3DTexture8* game_texture = nullptr;

// Compares bytes, not numbers, and counts a failed read as a mismatch.
bool matrix_is(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE which, const D3DMATRIX& wanted) {
    D3DMATRIX now{};
    return SUCCEEDED(real.transform(device, which, &now)) &&
           std::memcmp(&now, &wanted, sizeof now) == 0;
}

}  // namespace

void make_device_pure_d3d8(IDirect3DDevice8* device) {
    find_getters(device);
    // The table is changed once. A later call skips this and only sets the three matrices again.
    if (!pure_device) {
        for (std::size_t index : {GET_TRANSFORM_INDEX, GET_VIEWPORT_INDEX, GET_RENDER_STATE_INDEX,
                                  GET_TEXTURE_INDEX, GET_TEXTURE_STAGE_STATE_INDEX,
                                  GET_VERTEX_SHADER_INDEX}) {
            replace_method(device, index, reinterpret_cast<void*>(&refused));
        }
        pure_device = true;
    }
    for (int i = 0; i < 3; ++i) {
        device->SetTransform(MATRICES[i], &MATRIX_VALUES[i]);
    }
}

void set_odd_state_d3d8(IDirect3DDevice8* device, bool all) {
    find_getters(device);
    device->SetViewport(&GAME_VIEWPORT);
    if (!all) {
        return;
    }
    // Stays set, so later checks cover all the states even after a call without `all`.
    odd_states_set = true;
    // Made once and kept over later calls. A managed texture survives a device Reset.
    if (game_texture == nullptr) {
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &game_texture);
    }
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTransform(D3DTS_TEXTURE0, &ZEROS);
    device->SetTexture(0, game_texture);
    device->SetVertexShader(GAME_VERTICES);
}

// Needs make_device_pure_d3d8 or set_odd_state_d3d8 to have run, as they fill `real`. The viewport
// is checked on each call, so it must have been set too.
void check_odd_state_d3d8(IDirect3DDevice8* device) {
    if (pure_device) {
        bool kept = true;
        for (int i = 0; i < 3; ++i) {
            kept &= matrix_is(device, MATRICES[i], MATRIX_VALUES[i]);
        }
        note_odd_state(kept, "transforms");
    }
    D3DVIEWPORT8 viewport{};
    real.viewport(device, &viewport);
    note_odd_state(std::memcmp(&viewport, &GAME_VIEWPORT, sizeof viewport) == 0, "viewport");
    if (!odd_states_set) {
        return;
    }
    // Shared by three reads whose expected values differ (1, 2 and 0x12), so a read that leaves it
    // untouched shows up as a mismatch.
    DWORD value = 0;
    real.render_state(device, D3DRS_COLORWRITEENABLE, &value);
    note_odd_state(value == D3DCOLORWRITEENABLE_RED, "colour-writes");
    real.stage_state(device, 0, D3DTSS_TEXTURETRANSFORMFLAGS, &value);
    note_odd_state(value == D3DTTFF_COUNT2 && matrix_is(device, D3DTS_TEXTURE0, ZEROS),
                   "texture-transform");
    // GetTexture adds a reference, given back below. Without that the texture would outlive
    // release_odd_state_d3d8.
    IDirect3DBaseTexture8* texture = nullptr;
    real.texture(device, 0, &texture);
    note_odd_state(texture != nullptr && texture == game_texture, "texture");
    if (texture) {
        texture->Release();
    }
    real.vertex_shader(device, &value);
    note_odd_state(value == GAME_VERTICES, "vertex-format");
}

void release_odd_state_d3d8() {
    if (game_texture) {
        game_texture->Release();
        // Cleared so that a second call does nothing and a later set_odd_state_d3d8 makes a new
        // texture.
        game_texture = nullptr;
    }
}
