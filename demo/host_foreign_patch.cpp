#include "host_foreign_patch.h"

#include <d3d9.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "host_report.h"

namespace {

constexpr std::size_t END_SCENE_INDEX = 42;  // in IDirect3DDevice9's methods

// jecxz over a jump to EndScene, onto another jump to it.
constexpr std::uint8_t THUNK_CODE[] = {
    0xE3, 0x05,                    // +0  jecxz to +7
    0xE9, 0x00, 0x00, 0x00, 0x00,  // +2  jmp EndScene
    0xE9, 0x00, 0x00, 0x00, 0x00,  // +7  jmp EndScene
};

void* make_thunk(void* end_scene) {
    auto* thunk = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, sizeof THUNK_CODE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!thunk) {
        return nullptr;
    }
    std::memcpy(thunk, THUNK_CODE, sizeof THUNK_CODE);
    for (int jump : {2, 7}) {
        const auto next = reinterpret_cast<std::uintptr_t>(thunk + jump + 5);
        const auto displacement = static_cast<std::uint32_t>(
            reinterpret_cast<std::uintptr_t>(end_scene) - next);
        std::memcpy(thunk + jump + 1, &displacement, 4);
    }
    DWORD old_protection = 0;
    if (!VirtualProtect(thunk, sizeof THUNK_CODE, PAGE_EXECUTE_READ, &old_protection)) {
        VirtualFree(thunk, 0, MEM_RELEASE);
        return nullptr;
    }
    FlushInstructionCache(GetCurrentProcess(), thunk, sizeof THUNK_CODE);
    return thunk;
}

// The shared method table of d3d9.dll's devices, from a device made for the
// purpose; null when none can be made.
void** device_method_table(std::string& error) {
    using Create = IDirect3D9*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9")));
    IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    HWND window = CreateWindowA("STATIC", "another tool", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    void** table = nullptr;
    if (!d3d || !window) {
        error = "no Direct3D 9 or no window to find EndScene with";
    } else {
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = TRUE;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        IDirect3DDevice9* device = nullptr;
        if (SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                        &device))) {
            table = *reinterpret_cast<void***>(device);
            device->Release();
        } else {
            error = "no Direct3D 9 device to find EndScene with";
        }
    }
    if (window) DestroyWindow(window);
    if (d3d) d3d->Release();
    return table;
}

}  // namespace

bool patch_end_scene_as_another_tool(std::string& error) {
    void** table = device_method_table(error);
    if (!table) {
        return false;
    }
    void** slot = table + END_SCENE_INDEX;
    void* end_scene = *slot;
    void* thunk = make_thunk(end_scene);
    DWORD old_protection = 0;
    if (!thunk || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old_protection)) {
        error = "cannot put a thunk in EndScene's place";
        return false;
    }
    *slot = thunk;
    VirtualProtect(slot, sizeof *slot, old_protection, &old_protection);
    add_report({"foreign-patch", hex(reinterpret_cast<std::uint32_t>(end_scene)),
                hex(reinterpret_cast<std::uint32_t>(thunk))});
    return true;
}
