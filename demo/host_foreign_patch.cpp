#include "host_foreign_patch.h"

#include <d3d9.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "host_report.h"

namespace {

constexpr std::size_t END_SCENE_INDEX = 42;  // in IDirect3DDevice9's methods
constexpr std::size_t PRESENT_INDEX = 17;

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

bool write_code(std::uint8_t* at, const std::uint8_t* bytes, std::size_t size) {
    DWORD protection = 0;
    if (!VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &protection)) {
        return false;
    }
    std::memcpy(at, bytes, size);
    VirtualProtect(at, size, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), at, size);
    return true;
}

// A long jump to `to`, written into `bytes`, that will stand at `at`.
void put_jump(std::uint8_t* bytes, const std::uint8_t* at, const void* to) {
    bytes[0] = 0xE9;
    const auto displacement = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(to) -
                                                         reinterpret_cast<std::uintptr_t>(at + 5));
    std::memcpy(bytes + 1, &displacement, 4);
}

// One function hooked by the other program: where, what it saved, and the
// way on to the function.
struct ForeignHooked {
    std::uint8_t* function = nullptr;
    std::uint8_t* patched = nullptr;  // the function, or 5 bytes above it
    std::uint8_t saved[7] = {};
    std::size_t saved_size = 0;
    void* onward = nullptr;
};
ForeignHooked foreign_end_scene;
ForeignHooked foreign_present;
ForeignHooked foreign_swap_buffers;
std::atomic<int> foreign_calls{0};
bool foreign_hooked = false;

HRESULT WINAPI other_end_scene(IDirect3DDevice9* device) {
    ++foreign_calls;
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice9*)>(foreign_end_scene.onward)(device);
}

HRESULT WINAPI other_present(IDirect3DDevice9* device, const RECT* source, const RECT* destination,
                             HWND window, const RGNDATA* dirty) {
    ++foreign_calls;
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND,
                                             const RGNDATA*)>(foreign_present.onward)(
        device, source, destination, window, dirty);
}

BOOL WINAPI other_swap_buffers(HDC device_context) {
    ++foreign_calls;
    return reinterpret_cast<BOOL(WINAPI*)(HDC)>(foreign_swap_buffers.onward)(device_context);
}

// Wine's and Windows' functions begin with `mov edi, edi` under five bytes of
// filler, so that a hook may be placed without moving any instruction; the
// jump form moves the first five bytes (mov edi, edi; push ebp; mov ebp, esp)
// into a trampoline of its own.
bool hook_as_another_program(ForeignHooked& hooked, void* function, void* detour,
                             ForeignHook form, std::string& error) {
    auto* code = static_cast<std::uint8_t*>(function);
    constexpr std::uint8_t PROLOGUE[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
    if (std::memcmp(code, PROLOGUE, sizeof PROLOGUE) != 0) {
        error = "the function has no hot-patch prologue for the other program to hook";
        return false;
    }
    hooked.function = code;
    std::uint8_t patch[7];
    if (form == ForeignHook::HotPatch) {
        hooked.patched = code - 5;
        hooked.saved_size = 7;
        put_jump(patch, hooked.patched, detour);
        patch[5] = 0xEB;
        patch[6] = 0xF9;
        hooked.onward = code + 2;  // past mov edi, edi
    } else {
        hooked.patched = code;
        hooked.saved_size = 5;
        put_jump(patch, hooked.patched, detour);
        auto* trampoline = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        if (!trampoline) {
            error = "no memory for the other program's trampoline";
            return false;
        }
        std::memcpy(trampoline, PROLOGUE, sizeof PROLOGUE);
        put_jump(trampoline + 5, trampoline + 5, code + 5);
        hooked.onward = trampoline;
    }
    std::memcpy(hooked.saved, hooked.patched, hooked.saved_size);
    if (!write_code(hooked.patched, patch, hooked.saved_size)) {
        error = "cannot write the other program's hook";
        return false;
    }
    return true;
}

}  // namespace

bool hook_frames_as_another_program(HostRenderApi api, ForeignHook form, std::string& error) {
    if (api == HostRenderApi::OpenGL) {
        void* swap_buffers = reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("opengl32.dll"), "wglSwapBuffers"));
        foreign_hooked = swap_buffers && hook_as_another_program(
                                             foreign_swap_buffers, swap_buffers,
                                             reinterpret_cast<void*>(&other_swap_buffers), form,
                                             error);
        return foreign_hooked;
    }
    void** table = device_method_table(error);
    foreign_hooked =
        table &&
        hook_as_another_program(foreign_end_scene, table[END_SCENE_INDEX],
                                reinterpret_cast<void*>(&other_end_scene), form, error) &&
        hook_as_another_program(foreign_present, table[PRESENT_INDEX],
                                reinterpret_cast<void*>(&other_present), form, error);
    return foreign_hooked;
}

void unhook_frames_as_another_program() {
    for (ForeignHooked* hooked : {&foreign_end_scene, &foreign_present, &foreign_swap_buffers}) {
        if (hooked->patched) {
            write_code(hooked->patched, hooked->saved, hooked->saved_size);
        }
    }
}

void report_foreign_hook() {
    if (foreign_hooked) {
        add_report({"foreign-hook", std::to_string(foreign_calls.load())});
    }
}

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
