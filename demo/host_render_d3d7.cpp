// Direct3D 7 on DirectDraw 7, as games of 1999 and 2000 draw: a device on a
// back buffer, presented by a Blt into the primary surface through a clipper
// on the window (windowed), or by a Flip of an exclusive full-screen flipping
// chain (--full-screen). With --d3d-device 3 or 2 the game draws with an
// older device on the same surfaces (IDirect3DDevice3 of Direct3D 6,
// IDirect3DDevice2 of Direct3D 5), with --d3d-device none with DirectDraw
// alone, as a 2D game does.
#include <initguid.h>

#include <ddraw.h>
#include <d3d.h>

#include <type_traits>

#include "host_exclusive_older.h"
#include "host_odd_state.h"
#include "host_render.h"
#include "host_report.h"

namespace {

HWND device_window = nullptr;
IDirectDraw7* direct_draw = nullptr;
IDirectDrawSurface7* primary = nullptr;
IDirectDrawSurface7* back_buffer = nullptr;
IDirect3D7* d3d = nullptr;
IDirect3DDevice7* device = nullptr;
IDirect3DDevice3* device3 = nullptr;
IDirect3DDevice2* device2 = nullptr;
int picture_width = 0;
int picture_height = 0;
// The first device the game let go of, kept by the host to count the
// references others still hold on it.
IDirect3DDevice7* old_device = nullptr;

template <typename T>
void let_go(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

DDSURFACEDESC2 described(DWORD flags, DWORD caps) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    return desc;
}

// An older device on the back buffer, through the interfaces of its time.
template <typename D3D, typename Surface, typename Device>
bool make_older_device(const GUID& d3d_id, const GUID& surface_id, Device*& made,
                       std::string& error) {
    D3D* older = nullptr;
    Surface* surface = nullptr;
    HRESULT result = E_FAIL;
    if (SUCCEEDED(direct_draw->QueryInterface(d3d_id, reinterpret_cast<void**>(&older))) &&
        SUCCEEDED(back_buffer->QueryInterface(surface_id, reinterpret_cast<void**>(&surface)))) {
        if constexpr (std::is_same_v<Device, IDirect3DDevice3>) {
            result = older->CreateDevice(IID_IDirect3DHALDevice, surface, &made, nullptr);
        } else {
            result = older->CreateDevice(IID_IDirect3DHALDevice, surface, &made);
        }
    }
    let_go(surface);
    let_go(older);
    if (FAILED(result)) {
        error = "the older device cannot be made";
        return false;
    }
    return true;
}

// The back buffer (windowed) and the device on it, with a viewport over it.
bool make_device(std::string& error) {
    if (!render_quirks.full_screen) {
        DDSURFACEDESC2 desc =
            described(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                      DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
        desc.dwWidth = picture_width;
        desc.dwHeight = picture_height;
        if (FAILED(direct_draw->CreateSurface(&desc, &back_buffer, nullptr))) {
            error = "cannot make the back buffer";
            return false;
        }
    }
    switch (render_quirks.d3d_device) {
    case 3: return make_older_device<IDirect3D3, IDirectDrawSurface4>(
                IID_IDirect3D3, IID_IDirectDrawSurface4, device3, error);
    case 2: return make_older_device<IDirect3D2, IDirectDrawSurface>(
                IID_IDirect3D2, IID_IDirectDrawSurface, device2, error);
    case 0: return true;
    default: break;
    }
    if (FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, back_buffer, &device))) {
        error = "IDirect3D7::CreateDevice failed";
        return false;
    }
    D3DVIEWPORT7 whole{0, 0, static_cast<DWORD>(picture_width),
                       static_cast<DWORD>(picture_height), 0.0f, 1.0f};
    device->SetViewport(&whole);
    return true;
}

// The back buffer's pixel for the colour, by its format's masks.
DWORD pixel_of(const std::uint8_t rgb[3]) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    back_buffer->GetPixelFormat(&format);
    auto place = [](std::uint8_t value, DWORD mask) {
        if (mask == 0) return DWORD{0};
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        return (static_cast<DWORD>(value) * (mask >> shift) / 255) << shift;
    };
    return place(rgb[0], format.dwRBitMask) | place(rgb[1], format.dwGBitMask) |
           place(rgb[2], format.dwBBitMask);
}

// The picture as presented: the windowed back buffer keeps it after the Blt;
// after a Flip it is the front buffer's.
bool read_picture(Picture& picture) {
    IDirectDrawSurface7* surface = render_quirks.full_screen ? primary : back_buffer;
    DDSURFACEDESC2 desc = described(0, 0);
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        return false;
    }
    const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    const DWORD bytes = format.dwRGBBitCount / 8;
    auto channel = [](DWORD value, DWORD mask) {
        if (mask == 0) return std::uint8_t{0};
        while ((mask & 1) == 0) {
            mask >>= 1;
            value >>= 1;
        }
        return static_cast<std::uint8_t>((value & mask) * 255 / mask);
    };
    picture.width = static_cast<int>(desc.dwWidth);
    picture.height = static_cast<int>(desc.dwHeight);
    picture.rgb.resize(desc.dwWidth * desc.dwHeight * 3);
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        auto row = static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch;
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            DWORD value = 0;
            for (DWORD b = 0; b < bytes; ++b) {
                value |= static_cast<DWORD>(row[x * bytes + b]) << (8 * b);
            }
            std::uint8_t* out = &picture.rgb[(y * desc.dwWidth + x) * 3];
            out[0] = channel(value, format.dwRBitMask);
            out[1] = channel(value, format.dwGBitMask);
            out[2] = channel(value, format.dwBBitMask);
        }
    }
    surface->Unlock(nullptr);
    return true;
}

void release_device() {
    release_odd_state_d3d7();
    let_go(device);
    let_go(device3);
    let_go(device2);
    if (!render_quirks.full_screen) {
        let_go(back_buffer);
    }
}

}  // namespace

bool d3d7_open(HWND window, int width, int height, std::string& error) {
    using Create = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
    auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ddraw.dll"), "DirectDrawCreateEx")));
    void* made = nullptr;
    if (!create || FAILED(create(nullptr, &made, IID_IDirectDraw7, nullptr))) {
        error = "DirectDrawCreateEx failed";
        return false;
    }
    direct_draw = static_cast<IDirectDraw7*>(made);
    device_window = window;
    picture_width = width;
    picture_height = height;
    if (render_quirks.full_screen) {
        DDSURFACEDESC2 desc = described(
            DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
            DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
        desc.dwBackBufferCount = 1;
        DDSCAPS2 back_caps{DDSCAPS_BACKBUFFER, 0, 0, {0}};
        // Where the display cannot take the picture's size (Xvfb's one
        // mode), the picture is the display's.
        DDSURFACEDESC2 mode = described(0, 0);
        if (exclusive_device && exclusive_object_alive()) {
            error = "the exclusive mode is refused while the old DirectDraw lives";
            return false;
        }
        if (FAILED(direct_draw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) ||
            (FAILED(direct_draw->SetDisplayMode(width, height, 32, 0, 0)) &&
             FAILED(direct_draw->GetDisplayMode(&mode))) ||
            FAILED(direct_draw->CreateSurface(&desc, &primary, nullptr)) ||
            FAILED(primary->GetAttachedSurface(&back_caps, &back_buffer))) {
            error = "cannot make the full-screen flipping chain";
            return false;
        }
        if (exclusive_device) {
            watch_exclusive_object(direct_draw);
        }
        if (mode.dwWidth != 0) {
            picture_width = static_cast<int>(mode.dwWidth);
            picture_height = static_cast<int>(mode.dwHeight);
        }
    } else {
        DDSURFACEDESC2 desc = described(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
        IDirectDrawClipper* clipper = nullptr;
        if (FAILED(direct_draw->SetCooperativeLevel(window, DDSCL_NORMAL)) ||
            FAILED(direct_draw->CreateSurface(&desc, &primary, nullptr)) ||
            FAILED(direct_draw->CreateClipper(0, &clipper, nullptr))) {
            error = "cannot make the primary surface";
            return false;
        }
        clipper->SetHWnd(0, window);
        primary->SetClipper(clipper);
        clipper->Release();
    }
    if (render_quirks.d3d_device == 7 &&
        FAILED(direct_draw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)))) {
        error = "no Direct3D 7";
        return false;
    }
    return make_device(error);
}

// A mode change, as Direct3D 7 games meet it: the device and its back
// buffer are made anew on the same DirectDraw.
long d3d7_reset() {
    release_device();
    std::string error;
    return make_device(error) ? DD_OK : DDERR_GENERIC;
}

long d3d7_resize(int width, int height) {
    if (render_quirks.full_screen) {
        return DDERR_UNSUPPORTED;
    }
    picture_width = width;
    picture_height = height;
    return d3d7_reset();
}

void d3d7_close(bool keep_old) {
    if (keep_old && old_device == nullptr) {
        old_device = device;
        device = nullptr;
    }
    release_device();
    let_go(back_buffer);
    let_go(d3d);
    let_go(primary);
    // A game that lets go of its DirectDraw leaves the exclusive mode with
    // it; this one leaves it first, unless it is one that does not.
    if (render_quirks.full_screen && !exclusive_device) {
        direct_draw->RestoreDisplayMode();
        direct_draw->SetCooperativeLevel(device_window, DDSCL_NORMAL);
    }
    let_go(direct_draw);
}

void d3d7_report() {
    if (old_device) {
        const ULONG with_probe = old_device->AddRef();
        old_device->Release();
        add_report({"old-device", std::to_string(with_probe - 2)});
    }
}

bool d3d7_frame(const std::uint8_t rgb[3], Picture* picture) {
    if (render_quirks.odd_state) {
        prepare_clear_d3d7(device, picture_width, picture_height);
    }
    if (device) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, RGBA_MAKE(rgb[0], rgb[1], rgb[2], 255), 1.0f,
                      0);
    } else {
        DDBLTFX fill{};
        fill.dwSize = sizeof fill;
        fill.dwFillColor = pixel_of(rgb);
        back_buffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);
    }
    if (render_quirks.odd_state) {
        set_odd_state_d3d7(device, direct_draw);
    }
    if (device) {
        device->BeginScene();
        device->EndScene();
    } else if (device3) {
        device3->BeginScene();
        device3->EndScene();
    } else if (device2) {
        device2->BeginScene();
        device2->EndScene();
    }
    HRESULT presented = DD_OK;
    if (render_quirks.full_screen) {
        presented = primary->Flip(nullptr, DDFLIP_WAIT);
        if (presented == DDERR_SURFACELOST) {
            // The game's window lost the foreground (Wine's console window
            // takes it at the start): the player comes back to the game.
            SetForegroundWindow(device_window);
            direct_draw->RestoreAllSurfaces();
        }
    } else {
        RECT client{};
        GetClientRect(device_window, &client);
        MapWindowPoints(device_window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        presented = primary->Blt(&client, back_buffer, nullptr, DDBLT_WAIT, nullptr);
    }
    if (render_quirks.odd_state) {
        check_odd_state_d3d7(device);
    }
    return SUCCEEDED(presented) && picture && read_picture(*picture);
}
