/*
 * Does the host's drawing with Direct3D 9: opens a windowed device, clears and presents a colour
 * per frame, and copies the presented back buffer into a Picture. The functions share one device
 * pointer: d3d9_open sets it, d3d9_close clears it, and frames and resets in between use it
 * without a check. device_params outlives each call, so a reset can repeat the creation parameters
 * with the current size. Texture scenes, where asked for, are rendered ahead of the frame's clear
 * and released ahead of a reset or close.
 */
#include <d3d9.h>

#include "host_device_calls.h"
#include "host_exclusive.h"
#include "host_odd_state.h"
#include "host_render.h"
#include "host_report.h"
#include "host_texture_scenes.h"

namespace {

IDirect3DDevice9* device = nullptr;
D3DPRESENT_PARAMETERS device_params{};
// The first device the game let go of, kept by the host to count the
// references others still hold on it.
IDirect3DDevice9* old_device = nullptr;

bool read_back_buffer(Picture& picture) {
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    bool read = false;
    D3DSURFACE_DESC desc{};
    // The back buffer is not created lockable here, so GetRenderTargetData copies it to a system
    // memory surface, which must match it in size and format; hence both are taken from desc. The
    // && chain stops at the first failure.
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
        SUCCEEDED(back->GetDesc(&desc)) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(back, copy))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            std::vector<std::uint8_t>& rgb = picture.rgb;
            rgb.resize(desc.Width * desc.Height * 3);
            for (UINT y = 0; y < desc.Height; ++y) {
                // Four bytes a pixel holds because d3d9_open asks for X8R8G8B8; the fourth byte is
                // skipped.
                auto row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
                for (UINT x = 0; x < desc.Width; ++x) {  // B G R X
                    std::uint8_t* out = &rgb[(y * desc.Width + x) * 3];
                    out[0] = row[x * 4 + 2];
                    out[1] = row[x * 4 + 1];
                    out[2] = row[x * 4 + 0];
                }
            }
            copy->UnlockRect();
            picture.width = static_cast<int>(desc.Width);
            picture.height = static_cast<int>(desc.Height);
            read = true;
        }
    }
    // Both start as null, so whatever the chain had obtained before a failure is released and
    // nothing else.
    if (copy) copy->Release();
    if (back) back->Release();
    return read;
}

}  // namespace

bool d3d9_open(HWND window, int width, int height, std::string& error) {
    using Create = IDirect3D9*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9")));
    IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!d3d) {
        error = "Direct3DCreate9 failed";
        return false;
    }
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    // The back buffer keeps the presented picture, to be read back after
    // Present with whatever was drawn into it at Present.
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.hDeviceWindow = window;
    params.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    // A windowed device may go without a focus window when the presentation
    // parameters name its window.
    HWND focus = render_quirks.no_focus_window ? nullptr : window;
    // A pure device processes vertices in hardware.
    const DWORD behaviour = render_quirks.pure_device
                                ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE
                                : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    HRESULT result =
        exclusive_device
            ? create_exclusive_device(d3d, focus, behaviour, &params, &device)
            : d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, focus, behaviour, &params,
                                &device);
    if (FAILED(result)) {
        error = "IDirect3D9::CreateDevice failed";
        return false;
    }
    device_params = params;
    if (render_quirks.pure_device) {
        make_device_pure(device);
        set_pure_device_matrices(device);
    }
    if (count_device_calls) {
        count_device_calls_d3d9(device);
    }
    return true;
}

long d3d9_reset() {
    release_texture_scenes();  // a reset finds no resource of the default pool
    // A copy, since Reset may write into the structure it is given.
    D3DPRESENT_PARAMETERS params = device_params;
    const HRESULT result = device->Reset(&params);
    if (render_quirks.pure_device) {
        set_pure_device_matrices(device);  // a reset sets them back to their defaults
    }
    return result;
}

long d3d9_resize(int width, int height) {
    // The size is stored before the reset, so it also serves resets that come later.
    device_params.BackBufferWidth = width;
    device_params.BackBufferHeight = height;
    return d3d9_reset();
}

void d3d9_close(bool keep_old) {
    // The scenes' resources belong to the device, so they go while it is still there.
    release_texture_scenes();
    // A second close with keep_old set releases its device, because old_device is already taken.
    if (keep_old && old_device == nullptr) {
        old_device = device;
    } else {
        device->Release();
    }
    device = nullptr;
}

void d3d9_report() {
    if (old_device) {
        // The returned count includes this probe and the host's own reference: 4 means that 2 are
        // held elsewhere.
        const ULONG with_probe = old_device->AddRef();
        old_device->Release();
        add_report({"old-device", std::to_string(with_probe - 2)});
    }
    // Null after a close, when there is no device left to report the scenes with.
    if (device) {
        report_texture_scenes(device);
    }
}

bool d3d9_frame(const std::uint8_t rgb[3], Picture* picture) {
    if (texture_scene_count > 0) {
        // Goes before the clear, so the colour below covers whatever the scenes leave in the back
        // buffer.
        render_texture_scenes(device);
    }
    if (render_quirks.odd_state) {
        // The game's own clearing writes every channel as it is.
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(rgb[0], rgb[1], rgb[2]), 1.0f, 0);
    if (render_quirks.odd_state) {
        set_odd_state_d3d9(device);
    }
    device->BeginScene();
    device->EndScene();
    counted_present = true;
    device->Present(nullptr, nullptr, nullptr, nullptr);
    counted_present = false;
    // The check also runs for a pure device without odd_state, where set_odd_state_d3d9 was not
    // called in this frame.
    if (render_quirks.odd_state || render_quirks.pure_device) {
        check_odd_state_d3d9(device);
    }
    return picture && read_back_buffer(*picture);
}
