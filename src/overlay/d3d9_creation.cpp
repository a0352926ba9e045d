#include "overlay/d3d9_creation.h"

#include <d3d9.h>

#include "hook/hook_table.h"
#include "overlay/overlay_device.h"
#include "overlay/render_hooks.h"
#include "overlay/render_kit.h"

namespace {

constexpr std::size_t CREATE_DEVICE = 16;     // in IDirect3D9's methods
constexpr std::size_t CREATE_DEVICE_EX = 20;  // in IDirect3D9Ex's

// The plain object's CreateDevice, the Ex object's where it is another
// function, and its CreateDeviceEx.
void* create_device_original = nullptr;
void* ex_create_device_original = nullptr;
void* create_device_ex_original = nullptr;
bool hooked = false;

using CreateDevice = HRESULT(WINAPI*)(IDirect3D9*, UINT, D3DDEVTYPE, HWND, DWORD,
                                      D3DPRESENT_PARAMETERS*, IDirect3DDevice9**);
using CreateDeviceEx = HRESULT(WINAPI*)(IDirect3D9Ex*, UINT, D3DDEVTYPE, HWND, DWORD,
                                        D3DPRESENT_PARAMETERS*, D3DDISPLAYMODEEX*,
                                        IDirect3DDevice9Ex**);

// Around the game's own creations only.
template <typename Create>
HRESULT around_creation(Create create, IDirect3DDevice9** device) {
    if (render_kit_making_devices()) {
        return create();
    }
    overlay_lets_go_of(render_d3d9);
    const HRESULT result = create();
    if (SUCCEEDED(result) && *device != nullptr) {
        bind_hooks_from(render_d3d9, *device);
    }
    return result;
}

template <void** original>
HRESULT WINAPI create_device_detour(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                    DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                                    IDirect3DDevice9** device) {
    return around_creation(
        [&] {
            return reinterpret_cast<CreateDevice>(*original)(d3d, adapter, type, focus, behaviour,
                                                             parameters, device);
        },
        device);
}

HRESULT WINAPI create_device_ex_detour(IDirect3D9Ex* d3d, UINT adapter, D3DDEVTYPE type,
                                       HWND focus, DWORD behaviour,
                                       D3DPRESENT_PARAMETERS* parameters,
                                       D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** device) {
    return around_creation(
        [&] {
            return reinterpret_cast<CreateDeviceEx>(create_device_ex_original)(
                d3d, adapter, type, focus, behaviour, parameters, mode, device);
        },
        reinterpret_cast<IDirect3DDevice9**>(device));
}

void* method_of(void* object, std::size_t index) {
    return (*static_cast<void***>(object))[index];
}

bool hook(void* target, void* detour, void** original) {
    return hook_create(target, detour, original) == hook_ok && hook_enable(target) == hook_ok;
}

}  // namespace

bool hook_d3d9_device_creation() {
    if (hooked) {
        return true;
    }
    HMODULE d3d9 = GetModuleHandleA("d3d9.dll");
    using Create9 = IDirect3D9*(WINAPI*)(UINT);
    using Create9Ex = HRESULT(WINAPI*)(UINT, IDirect3D9Ex**);
    const auto create9 = reinterpret_cast<Create9>(
        reinterpret_cast<void*>(GetProcAddress(d3d9, "Direct3DCreate9")));
    const auto create9ex = reinterpret_cast<Create9Ex>(
        reinterpret_cast<void*>(GetProcAddress(d3d9, "Direct3DCreate9Ex")));
    IDirect3D9* d3d = create9 ? create9(D3D_SDK_VERSION) : nullptr;
    if (d3d == nullptr) {
        return false;
    }
    hook_engine_init();  // already up is no error
    LoadLibraryA("d3d9.dll");  // its code is about to be hooked: it stays
    void* create = method_of(d3d, CREATE_DEVICE);
    hooked = hook(create, reinterpret_cast<void*>(&create_device_detour<&create_device_original>),
                  &create_device_original);
    d3d->Release();
    IDirect3D9Ex* d3d_ex = nullptr;
    if (hooked && create9ex && SUCCEEDED(create9ex(D3D_SDK_VERSION, &d3d_ex))) {
        if (method_of(d3d_ex, CREATE_DEVICE) != create) {
            hook(method_of(d3d_ex, CREATE_DEVICE),
                 reinterpret_cast<void*>(&create_device_detour<&ex_create_device_original>),
                 &ex_create_device_original);
        }
        hook(method_of(d3d_ex, CREATE_DEVICE_EX),
             reinterpret_cast<void*>(&create_device_ex_detour), &create_device_ex_original);
        d3d_ex->Release();
    }
    return hooked;
}
