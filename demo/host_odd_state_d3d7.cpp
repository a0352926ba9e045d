// Direct3D 7's odd states (host_odd_state.h). Apart from the other APIs':
// d3d.h and d3d9.h cannot be in one file.
#include <ddraw.h>
#include <d3d.h>

#include <cstring>
#include <utility>

#include "host_odd_state.h"

namespace {

// States that would change how the overlay draws, and the game's values.
constexpr std::pair<D3DRENDERSTATETYPE, DWORD> RENDER_STATES[] = {
    {D3DRENDERSTATE_FOGENABLE, TRUE},
    {D3DRENDERSTATE_LIGHTING, TRUE},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_CW},
    {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE},
};
// Placed at 100, 50 with a size of 400 by 300 and depths from 0.25 to 0.75, so it differs from the
// whole viewport set for clearing in its corner and depths, whatever the picture's size.
constexpr D3DVIEWPORT7 GAME_VIEWPORT{100, 50, 400, 300, 0.25f, 0.75f};
const D3DMATRIX ZEROS{};

// Made on first use and kept until release_odd_state_d3d7.
IDirectDrawSurface7* game_texture = nullptr;
bool odd_states_set = false;

}  // namespace

// Clear reaches no further than the viewport, so with GAME_VIEWPORT still set from the last frame
// the rest of the picture would keep its old content.
void prepare_clear_d3d7(IDirect3DDevice7* device, int width, int height) {
    D3DVIEWPORT7 whole{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    device->SetViewport(&whole);
}

void set_odd_state_d3d7(IDirect3DDevice7* device, IDirectDraw7* direct_draw) {
    if (game_texture == nullptr) {
        DDSURFACEDESC2 desc{};
        // DirectDraw checks this size and refuses the description without it.
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.dwWidth = desc.dwHeight = 4;
        direct_draw->CreateSurface(&desc, &game_texture, nullptr);
    }
    odd_states_set = true;
    for (const auto& [state, value] : RENDER_STATES) {
        device->SetRenderState(state, value);
    }
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // SetTransform and SetViewport take pointers to non-const, so the constants are passed as
    // copies.
    D3DMATRIX zeros = ZEROS;
    device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &zeros);
    device->SetTexture(0, game_texture);
    D3DVIEWPORT7 viewport = GAME_VIEWPORT;
    device->SetViewport(&viewport);
}

void check_odd_state_d3d7(IDirect3DDevice7* device) {
    if (!odd_states_set) {
        return;
    }
    // One verdict covers the whole table: a single changed state makes it false, and the loop
    // still reads the rest.
    bool kept = true;
    for (const auto& [state, value] : RENDER_STATES) {
        DWORD now = 0;
        device->GetRenderState(state, &now);
        kept &= now == value;
    }
    note_odd_state(kept, "render-states");
    DWORD flags = 0;
    D3DMATRIX matrix{};
    device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    device->GetTransform(D3DTRANSFORMSTATE_TEXTURE0, &matrix);
    note_odd_state(flags == D3DTTFF_COUNT2 && std::memcmp(&matrix, &ZEROS, sizeof matrix) == 0,
                   "texture-transform");
    IDirectDrawSurface7* texture = nullptr;
    device->GetTexture(0, &texture);
    note_odd_state(texture != nullptr && texture == game_texture, "texture");
    // GetTexture added a reference, which has to be given back each time.
    if (texture) {
        texture->Release();
    }
    D3DVIEWPORT7 viewport{};
    device->GetViewport(&viewport);
    // Six fields of four bytes leave no padding, so comparing bytes compares just the values.
    note_odd_state(std::memcmp(&viewport, &GAME_VIEWPORT, sizeof viewport) == 0, "viewport");
}

// With the pointer cleared, the next set_odd_state_d3d7 makes a new texture.
void release_odd_state_d3d7() {
    if (game_texture) {
        game_texture->Release();
        game_texture = nullptr;
    }
}
