/*
 * Imitates exclusive full screen by patching CreateDevice and Release in Direct3D 9's method
 * tables and remembering the game's one full-screen device. While that device is remembered, a
 * creation from elsewhere is refused and counted; the game's own passes the patched method under
 * the creating_own flag and is judged afterwards. The watched Release forgets the device when its
 * last reference goes, which opens the way for the next one.
 */
#include "host_exclusive.h"

#include <string>

#include "host_report.h"

bool exclusive_device = false;

namespace {

constexpr std::size_t CREATE_DEVICE = 16;  // in IDirect3D9's methods

using CreateDevice = HRESULT(WINAPI*)(IDirect3D9*, UINT, D3DDEVTYPE, HWND, DWORD,
                                      D3DPRESENT_PARAMETERS*, IDirect3DDevice9**);
CreateDevice real_create_device = nullptr;
bool creating_own = false;
int others_refused = 0;
int own_refused = 0;
int lost_front = 0;

// The game's full-screen device, until its last reference goes, whoever held
// it last: the devices' Release is watched for it.
constexpr std::size_t RELEASE = 2;  // in IDirect3DDevice9's methods
using Release = ULONG(WINAPI*)(IDirect3DDevice9*);
Release real_release = nullptr;
IDirect3DDevice9* full_screen_device = nullptr;
bool device_alive() { return full_screen_device != nullptr; }

ULONG WINAPI watched_release(IDirect3DDevice9* device) {
    const ULONG left = real_release(device);
    // Other devices with the same table come through here too, so the comparison keeps their end
    // from clearing the record. The pointer is only compared, as a device whose count is 0 must
    // not be touched.
    if (left == 0 && device == full_screen_device) {
        full_screen_device = nullptr;
    }
    return left;
}

void watch_releases(IDirect3DDevice9* device) {
    void** slot = *reinterpret_cast<void***>(device) + RELEASE;
    DWORD protection = 0;
    // Patched once only: a second pass would save watched_release as the real Release and make it
    // call itself.
    if (real_release == nullptr && VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        real_release = reinterpret_cast<Release>(*slot);
        *slot = reinterpret_cast<void*>(&watched_release);
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
}

HRESULT WINAPI exclusive_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                       DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                                       IDirect3DDevice9** device) {
    if (!creating_own && device_alive()) {
        ++others_refused;
        return D3DERR_NOTAVAILABLE;
    }
    return real_create_device(d3d, adapter, type, focus, behaviour, parameters, device);
}

}  // namespace

bool stand_in_for_exclusive_mode() {
    using Create = IDirect3D9*(WINAPI*)(UINT);
    const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9")));
    IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (d3d == nullptr) {
        return false;
    }
    void** slot = *reinterpret_cast<void***>(d3d) + CREATE_DEVICE;
    DWORD protection = 0;
    const bool patched = VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    if (patched) {
        real_create_device = reinterpret_cast<CreateDevice>(*slot);
        *slot = reinterpret_cast<void*>(&exclusive_create_device);
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
    // The changed entry stays in the table after this object goes, so later IDirect3D9 objects
    // with the same table meet it.
    d3d->Release();
    return patched;
}

HRESULT create_exclusive_device(IDirect3D9* d3d, HWND window, DWORD behaviour,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    // Raised only around this call, so that a refusal of the game's own device is counted in
    // own_refused and not in others_refused.
    creating_own = true;
    HRESULT result =
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour, parameters, device);
    creating_own = false;
    if (FAILED(result)) {
        return result;
    }
    // Example: the game releases its old device while an overlay keeps one reference. Release
    // answers 1, full_screen_device stays set, and the device just made is released again, with
    // own_refused going from 0 to 1. The record still names the old device, so a later attempt
    // succeeds once that last reference goes.
    if (device_alive()) {  // the old full-screen device still holds the adapter
        ++own_refused;
        (*device)->Release();
        *device = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    watch_releases(*device);
    full_screen_device = *device;
    return result;
}

void exclusive_window_message(HWND window, UINT message, WPARAM wparam) {
    // A window already minimised is neither counted nor minimised again.
    if (exclusive_device && message == WM_ACTIVATEAPP && wparam == FALSE && !IsIconic(window)) {
        ++lost_front;
        ShowWindow(window, SW_MINIMIZE);
    }
}

void report_exclusive_device() {
    if (exclusive_device) {
        add_report({"exclusive-refused", std::to_string(others_refused),
                    std::to_string(own_refused)});
        add_report({"lost-front", std::to_string(lost_front)});
    }
}
