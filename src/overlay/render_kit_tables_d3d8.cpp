// Direct3D 8's method table (overlay/render_kit_tables.h), apart from the
// other APIs': d3d8.h and d3d9.h cannot be in one file.
#include <d3d8.h>

#include "overlay/render_kit_tables.h"

bool read_d3d8_methods(std::vector<void*>& table) {
    using Create = IDirect3D8*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3d8.dll"), "Direct3DCreate8")));
    ThrowawayWindow throwaway;
    IDirect3D8* d3d = create && throwaway.window ? create(D3D_SDK_VERSION) : nullptr;
    if (!d3d) {
        return false;
    }
    // A windowed back buffer takes the desktop's format: Direct3D 8 knows no
    // D3DFMT_UNKNOWN there.
    D3DDISPLAYMODE mode{};
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = throwaway.window;
    IDirect3DDevice8* device = nullptr;
    if (SUCCEEDED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        params.BackBufferFormat = mode.Format;
        if (SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, throwaway.window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                        &device))) {
            append_methods(table, device, D3D8_DEVICE_METHOD_COUNT);
            device->Release();
        }
    }
    d3d->Release();
    return !table.empty();
}
