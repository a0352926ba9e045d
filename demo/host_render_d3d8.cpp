/*
 * Opens a windowed Direct3D 8 device, clears and presents one colour per frame, and reads the
 * presented picture back as RGB bytes. d3d8_open must succeed before the frame, reset, resize and
 * close functions run, since they use the shared device pointer unchecked. device_params carries
 * the creation parameters from there to each reset, and a resize changes the size in it first.
 * Closing may hand the device to old_device, whose outside references d3d8_report then counts.
 */
#include <d3d8.h>

#include "host_device_calls.h"
#include "host_exclusive_older.h"
#include "host_odd_state.h"
#include "host_render.h"
#include "host_report.h"

namespace {

IDirect3DDevice8* device = nullptr;
D3DPRESENT_PARAMETERS device_params{};
// The first device the game let go of, kept by the host to count the
// references others still hold on it.
IDirect3DDevice8* old_device = nullptr;

// Direct3D 8 has no GetRenderTargetData: the back buffer is made lockable,
// and the copy swap effect keeps the presented picture in it.
bool read_back_buffer(Picture& picture) {
    IDirect3DSurface8* back = nullptr;
    bool read = false;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
        SUCCEEDED(back->GetDesc(&desc)) &&
        SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        picture.rgb.resize(desc.Width * desc.Height * 3);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows lie Pitch bytes apart, which may be more than Width * 4, while the picture's
            // rows are packed with no gap: at Width 640, pixel x = 2 of row y = 1 starts at byte
            // (640 + 2) * 3 = 1926.
            auto row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x) {  // B G R X
                std::uint8_t* out = &picture.rgb[(y * desc.Width + x) * 3];
                out[0] = row[x * 4 + 2];
                out[1] = row[x * 4 + 1];
                out[2] = row[x * 4 + 0];
            }
        }
        back->UnlockRect();
        picture.width = static_cast<int>(desc.Width);
        picture.height = static_cast<int>(desc.Height);
        read = true;
    }
    if (back) back->Release();
    return read;
}

}  // namespace

bool d3d8_open(HWND window, int width, int height, std::string& error) {
    using Create = IDirect3D8*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3d8.dll"), "Direct3DCreate8")));
    IDirect3D8* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!d3d) {
        error = "Direct3DCreate8 failed";
        return false;
    }
    // A windowed back buffer has the desktop's format.
    D3DDISPLAYMODE mode{};
    d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    params.BackBufferFormat = mode.Format;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.hDeviceWindow = window;
    params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    const DWORD behaviour = render_quirks.pure_device
                                ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE
                                : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Checked before CreateDevice, so a refused open makes no device and leaves the device pointer
    // as it was.
    if (exclusive_device && exclusive_object_alive()) {
        d3d->Release();
        error = "a full-screen device is refused while the old one lives";
        return false;
    }
    // Up only while the host's own CreateDevice runs; the result is examined after it is lowered,
    // so a failed creation does not leave it up.
    own_device_creation(true);
    const HRESULT result =
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour, &params, &device);
    own_device_creation(false);
    // The device holds its own reference to the Direct3D object, so this one can go whether
    // creation worked or not.
    d3d->Release();
    if (FAILED(result)) {
        error = "IDirect3D8::CreateDevice failed";
        return false;
    }
    device_params = params;
    if (render_quirks.pure_device) {
        make_device_pure_d3d8(device);
    }
    if (count_device_calls) {
        count_device_calls_d3d8(device);
    }
    if (exclusive_device) {
        watch_exclusive_object(device);
    }
    return true;
}

long d3d8_reset() {
    // Reset may write to the structure it is given, so it gets a copy and device_params keeps its
    // values.
    D3DPRESENT_PARAMETERS params = device_params;
    const HRESULT result = device->Reset(&params);
    if (render_quirks.pure_device) {
        make_device_pure_d3d8(device);  // a reset sets the matrices back to their defaults
    }
    return result;
}

long d3d8_resize(int width, int height) {
    device_params.BackBufferWidth = width;
    device_params.BackBufferHeight = height;
    return d3d8_reset();
}

void d3d8_close(bool keep_old) {
    release_odd_state_d3d8();
    // Only the first device closed with keep_old is kept; a later one is released like the rest,
    // so old_device is not overwritten.
    if (keep_old && old_device == nullptr) {
        old_device = device;
    } else {
        device->Release();
    }
    device = nullptr;
}

// A d3d8.dll that draws with Direct3D 9 (d3d8_on_d3d9.h) tells what its
// Direct3D 9 device saw.
void d3d8_report() {
    report_exclusive_d3d8();
    using Counts = void(WINAPI*)(int*, int*);
    if (auto counts = reinterpret_cast<Counts>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("d3d8.dll"), "wrapper_counts")))) {
        int scenes = 0;
        int indexed_draws = 0;
        counts(&scenes, &indexed_draws);
        add_report({"wrapper", std::to_string(scenes), std::to_string(indexed_draws)});
    }
    if (old_device) {
        // AddRef returns the count with this probe in it, and the host holds one reference itself,
        // so 2 come off: a result of 5 means 3 held by others.
        const ULONG with_probe = old_device->AddRef();
        old_device->Release();
        add_report({"old-device", std::to_string(with_probe - 2)});
    }
}

bool d3d8_frame(const std::uint8_t rgb[3], Picture* picture) {
    const bool odd = render_quirks.odd_state || render_quirks.pure_device;
    if (odd) {
        // The game's own clearing writes every channel, everywhere.
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        // Clear without rectangles fills only the viewport, so a smaller one still set from the
        // last frame would leave old pixels around it.
        D3DVIEWPORT8 whole{0, 0, device_params.BackBufferWidth, device_params.BackBufferHeight,
                           0.0f, 1.0f};
        device->SetViewport(&whole);
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(rgb[0], rgb[1], rgb[2]), 1.0f, 0);
    if (odd) {
        set_odd_state_d3d8(device, render_quirks.odd_state);
    }
    device->BeginScene();
    device->EndScene();
    counted_present = true;
    device->Present(nullptr, nullptr, nullptr, nullptr);
    counted_present = false;
    if (odd) {
        check_odd_state_d3d8(device);
    }
    // With no picture wanted the frame is still presented, but the result is false.
    return picture && read_back_buffer(*picture);
}
