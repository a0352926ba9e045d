/*
 * Fills a list of render-target textures with one colour each frame and later reads them back to
 * see whether anything else reached them. Rendering tops the list up to texture_scene_count, and
 * the release and the report work on that same list. The report reads what the last clearing left,
 * so it has to run while the textures still exist.
 */
#include "host_texture_scenes.h"

#include <d3d9.h>

#include <vector>

#include "host_report.h"

int texture_scene_count = 0;

namespace {

constexpr UINT TEXTURE_SIZE = 256;
constexpr D3DCOLOR TEXTURE_COLOUR = D3DCOLOR_XRGB(200, 40, 40);

std::vector<IDirect3DTexture9*> textures;

// Whether every pixel of the texture is its colour.
bool holds_only_its_colour(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* copy = nullptr;
    bool clean = false;
    // Render targets in the default pool can't be locked, so the pixels are copied into a
    // system-memory surface of the same size and format. If any call fails, the result stays false
    // and the report says "drawn".
    if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface)) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(TEXTURE_SIZE, TEXTURE_SIZE, D3DFMT_X8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(surface, copy))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            clean = true;
            for (UINT y = 0; y < TEXTURE_SIZE && clean; ++y) {
                // Pitch is the length of a row in bytes and may exceed 256 * 4, hence the step
                // through a char pointer.
                const auto* row = reinterpret_cast<const D3DCOLOR*>(
                    static_cast<const char*>(locked.pBits) + y * locked.Pitch);
                for (UINT x = 0; x < TEXTURE_SIZE && clean; ++x) {
                    // The top byte of X8R8G8B8 is unused and may hold anything, so only the 24
                    // colour bits are compared.
                    clean = (row[x] & 0xFFFFFF) == (TEXTURE_COLOUR & 0xFFFFFF);
                }
            }
            copy->UnlockRect();
        }
    }
    if (copy) copy->Release();
    if (surface) surface->Release();
    return clean;
}

}  // namespace

void render_texture_scenes(IDirect3DDevice9* device) {
    while (static_cast<int>(textures.size()) < texture_scene_count) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(device->CreateTexture(TEXTURE_SIZE, TEXTURE_SIZE, 1, D3DUSAGE_RENDERTARGET,
                                         D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr))) {
            // Leaves before the render target is touched; the next call tries again for the
            // textures still lacking.
            return;
        }
        textures.push_back(texture);
    }
    IDirect3DSurface9* back_buffer = nullptr;
    // GetRenderTarget adds a reference, given back below once the target is restored.
    device->GetRenderTarget(0, &back_buffer);
    for (IDirect3DTexture9* texture : textures) {
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        device->SetRenderTarget(0, surface);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, TEXTURE_COLOUR, 1.0f, 0);
        device->EndScene();
        surface->Release();
    }
    device->SetRenderTarget(0, back_buffer);
    back_buffer->Release();
}

void release_texture_scenes() {
    for (IDirect3DTexture9* texture : textures) {
        texture->Release();
    }
    // The emptied list makes the next render_texture_scenes create the textures anew, on the
    // device it is given.
    textures.clear();
}

void report_texture_scenes(IDirect3DDevice9* device) {
    if (textures.empty()) {
        return;
    }
    bool clean = true;
    for (IDirect3DTexture9* texture : textures) {
        clean = clean && holds_only_its_colour(device, texture);
    }
    add_report({"texture-scenes", clean ? "clean" : "drawn"});
}
