// DirectDraw's and Direct3D 7's method table (overlay/render_kit_tables.h),
// apart from the other APIs': d3d.h and d3d9.h cannot be in one file.
//
// ddraw.dll may give Direct3D 7 devices two method tables, by whether their
// DirectDraw sets up the FPU for Direct3D (the default) or preserves it
// (DDSCL_FPUPRESERVE): Wine does, and its FPU-setting methods call the
// others. Both are read, each from a device of its own.
#include <initguid.h>

#include <ddraw.h>
#include <d3d.h>

#include <type_traits>
#include <utility>

#include "overlay/render_kit_tables.h"

namespace {

constexpr std::size_t DDRAW7_RELEASE_INDEX = 2;

template <typename T>
void let_go(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// The object's methods, or as many nulls where there is none.
void append_or_nulls(std::vector<void*>& table, void* object, std::size_t count) {
    if (object) {
        append_methods(table, object, count);
    } else {
        table.insert(table.end(), count, nullptr);
    }
}

// A DirectDraw of the given cooperative level on the throwaway window.
IDirectDraw* direct_draw(HWND window, DWORD level) {
    using Create = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ddraw.dll"), "DirectDrawCreate")));
    IDirectDraw* made = nullptr;
    if (!create || FAILED(create(nullptr, &made, nullptr))) {
        return nullptr;
    }
    if (FAILED(made->SetCooperativeLevel(window, DDSCL_NORMAL | level))) {
        let_go(made);
    }
    return made;
}

template <typename Desc>
Desc render_target_desc() {
    Desc desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    desc.dwWidth = desc.dwHeight = 64;
    return desc;
}

// A device of each kind the games make, the first that the system gives.
const GUID* const DEVICE_KINDS[] = {&IID_IDirect3DHALDevice, &IID_IDirect3DRGBDevice};

// Appends the methods of Direct3D 7's surface (when `with_surface`) and
// device, on a DirectDraw of the given level; nulls for a device refused.
// IDirectDraw7::Release, for the end of the table, in `release`.
void append_d3d7(std::vector<void*>& table, HWND window, DWORD level, bool with_surface,
                 void** release = nullptr) {
    IDirectDraw* first = direct_draw(window, level);
    IDirectDraw7* draw = nullptr;
    IDirectDrawSurface7* surface = nullptr;
    IDirect3D7* d3d = nullptr;
    IDirect3DDevice7* device = nullptr;
    DDSURFACEDESC2 desc = render_target_desc<DDSURFACEDESC2>();
    if (first &&
        SUCCEEDED(first->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&draw))) &&
        SUCCEEDED(draw->CreateSurface(&desc, &surface, nullptr)) &&
        SUCCEEDED(draw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)))) {
        for (const GUID* kind : DEVICE_KINDS) {
            if (SUCCEEDED(d3d->CreateDevice(*kind, surface, &device))) {
                break;
            }
            device = nullptr;
        }
    }
    if (with_surface) {
        append_or_nulls(table, surface, DDRAW_SURFACE7_METHOD_COUNT);
    }
    if (release && draw) {
        *release = (*reinterpret_cast<void***>(draw))[DDRAW7_RELEASE_INDEX];
    }
    append_or_nulls(table, device, D3D7_DEVICE_METHOD_COUNT);
    let_go(device);
    let_go(d3d);
    let_go(surface);
    let_go(draw);
    let_go(first);
}

// The older devices, made as the games of their time made them: Direct3D 6
// (IDirect3DDevice3) on IDirectDraw4's surfaces, Direct3D 5
// (IDirect3DDevice2) on the first DirectDraw's.
template <typename Draw, typename Surface, typename Desc, typename D3D, typename Device>
void append_older(std::vector<void*>& table, HWND window, const GUID& draw_id, const GUID& d3d_id,
                  std::size_t count) {
    IDirectDraw* first = direct_draw(window, 0);
    Draw* draw = nullptr;
    Surface* surface = nullptr;
    D3D* d3d = nullptr;
    Device* device = nullptr;
    Desc desc = render_target_desc<Desc>();
    if (first && SUCCEEDED(first->QueryInterface(draw_id, reinterpret_cast<void**>(&draw))) &&
        SUCCEEDED(draw->CreateSurface(&desc, &surface, nullptr)) &&
        SUCCEEDED(draw->QueryInterface(d3d_id, reinterpret_cast<void**>(&d3d)))) {
        for (const GUID* kind : DEVICE_KINDS) {
            HRESULT made;
            if constexpr (std::is_same_v<Device, IDirect3DDevice3>) {
                made = d3d->CreateDevice(*kind, surface, &device, nullptr);
            } else {
                made = d3d->CreateDevice(*kind, surface, &device);
            }
            if (SUCCEEDED(made)) {
                break;
            }
            device = nullptr;
        }
    }
    append_or_nulls(table, device, count);
    let_go(device);
    let_go(d3d);
    let_go(surface);
    let_go(draw);
    let_go(first);
}

}  // namespace

bool read_d3d7_methods(std::vector<void*>& table) {
    ThrowawayWindow throwaway;
    if (!throwaway.window) {
        return false;
    }
    std::vector<void*> methods;
    void* release = nullptr;
    append_d3d7(methods, throwaway.window, DDSCL_FPUSETUP, true, &release);
    append_d3d7(methods, throwaway.window, DDSCL_FPUPRESERVE, false);
    append_older<IDirectDraw4, IDirectDrawSurface4, DDSURFACEDESC2, IDirect3D3, IDirect3DDevice3>(
        methods, throwaway.window, IID_IDirectDraw4, IID_IDirect3D3, D3D3_DEVICE_METHOD_COUNT);
    append_older<IDirectDraw, IDirectDrawSurface, DDSURFACEDESC, IDirect3D2, IDirect3DDevice2>(
        methods, throwaway.window, IID_IDirectDraw, IID_IDirect3D2, D3D2_DEVICE_METHOD_COUNT);
    methods.push_back(release);
    // The surface's methods are all it needs to tell of a game's pictures.
    if (methods.front() == nullptr) {
        return false;
    }
    table = std::move(methods);
    return true;
}
