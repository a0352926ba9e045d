#include "overlay/d3d8_creation.h"

#include <d3d8.h>

#include "hook/hook_table.h"
#include "overlay/render_hooks.h"
#include "overlay/render_kit.h"

namespace {

constexpr std::size_t CREATE_DEVICE = 15;  // in IDirect3D8's methods

void* create_device_original = nullptr;
bool hooked = false;

HRESULT WINAPI create_device_detour(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                    DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                                    IDirect3DDevice8** device) {
    using CreateDevice = HRESULT(WINAPI*)(IDirect3D8*, UINT, D3DDEVTYPE, HWND, DWORD,
                                          D3DPRESENT_PARAMETERS*, IDirect3DDevice8**);
    const HRESULT result = reinterpret_cast<CreateDevice>(create_device_original)(
        d3d, adapter, type, focus, behaviour, parameters, device);
    if (SUCCEEDED(result) && *device != nullptr && !render_kit_making_devices()) {
        bind_hooks_from(render_d3d8, *device);
    }
    return result;
}

}  // namespace

bool hook_d3d8_device_creation() {
    if (hooked) {
        return true;
    }
    using Create8 = IDirect3D8*(WINAPI*)(UINT);
    const auto create8 = reinterpret_cast<Create8>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("d3d8.dll"), "Direct3DCreate8")));
    IDirect3D8* d3d = create8 ? create8(D3D_SDK_VERSION) : nullptr;
    if (d3d == nullptr) {
        return false;
    }
    hook_engine_init();  // already up is no error
    LoadLibraryA("d3d8.dll");  // its code is about to be hooked: it stays
    void* create = (*reinterpret_cast<void***>(d3d))[CREATE_DEVICE];
    hooked = hook_create(create, reinterpret_cast<void*>(&create_device_detour),
                         &create_device_original) == hook_ok &&
             hook_enable(create) == hook_ok;
    d3d->Release();
    return hooked;
}
