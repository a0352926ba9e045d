/*
 * Each detour lets WinMM's own function fill the caller's structure first, and overwrites it with
 * a stick at rest only if that call succeeded, window_takes_pad() holds and the caller is not the
 * plug-in. The originals are reached through pointers that place_input_hook fills in, and the
 * centre is worked out from the device's ranges, asked for at each such call.
 * hook_loaded_joystick_module looks up the ranges function before it places the hooks, so a detour
 * reached that way finds it set.
 */
#include "overlay/joystick_hooks.h"

#include <windows.h>
#include <mmsystem.h>

#include "overlay/game_input_hooks.h"
#include "overlay/taken_input.h"

namespace {

using GetPosExFunction = MMRESULT(WINAPI*)(UINT id, JOYINFOEX* info);
using GetPosFunction = MMRESULT(WINAPI*)(UINT id, JOYINFO* info);
using GetDevCapsFunction = MMRESULT(WINAPI*)(UINT_PTR id, JOYCAPSA* caps, UINT size);

void* get_pos_ex_original = nullptr;
void* get_pos_original = nullptr;
GetDevCapsFunction get_caps = nullptr;

// The sum is made in DWORD, so a range of 0 to 65535 gives 32767.
DWORD middle(UINT low, UINT high) { return (static_cast<DWORD>(low) + high) / 2; }

// The device's ranges; WinMM's default range where it will not tell them.
JOYCAPSA capabilities(UINT id) {
    JOYCAPSA caps{};
    if (get_caps == nullptr || get_caps(id, &caps, sizeof caps) != JOYERR_NOERROR) {
        // A failed call may have written part of the structure, so it is cleared again: the minima
        // are then 0 and the centre 32767.
        caps = JOYCAPSA{};
        caps.wXmax = caps.wYmax = caps.wZmax = caps.wRmax = caps.wUmax = caps.wVmax = 0xFFFF;
    }
    return caps;
}

MMRESULT WINAPI get_pos_ex_detour(UINT id, JOYINFOEX* info) {
    const MMRESULT result = reinterpret_cast<GetPosExFunction>(get_pos_ex_original)(id, info);
    // __builtin_return_address(0) names the caller of the function it stands in, so this test has
    // to stay in the detour itself and not move to a helper.
    if (result != JOYERR_NOERROR || info == nullptr || !window_takes_pad() ||
        called_from_plugin(__builtin_return_address(0))) {
        return result;
    }
    const JOYCAPSA caps = capabilities(id);
    info->dwXpos = middle(caps.wXmin, caps.wXmax);
    info->dwYpos = middle(caps.wYmin, caps.wYmax);
    info->dwZpos = middle(caps.wZmin, caps.wZmax);
    info->dwRpos = middle(caps.wRmin, caps.wRmax);
    info->dwUpos = middle(caps.wUmin, caps.wUmax);
    info->dwVpos = middle(caps.wVmin, caps.wVmax);
    info->dwButtons = 0;
    info->dwButtonNumber = 0;
    info->dwPOV = JOY_POVCENTERED;
    return result;
}

MMRESULT WINAPI get_pos_detour(UINT id, JOYINFO* info) {
    const MMRESULT result = reinterpret_cast<GetPosFunction>(get_pos_original)(id, info);
    if (result != JOYERR_NOERROR || info == nullptr || !window_takes_pad() ||
        called_from_plugin(__builtin_return_address(0))) {
        return result;
    }
    const JOYCAPSA caps = capabilities(id);
    info->wXpos = middle(caps.wXmin, caps.wXmax);
    info->wYpos = middle(caps.wYmin, caps.wYmax);
    info->wZpos = middle(caps.wZmin, caps.wZmax);
    info->wButtons = 0;
    return result;
}

}  // namespace

void hook_loaded_joystick_module() {
    static bool hooked = false;
    HMODULE winmm = GetModuleHandleA("winmm.dll");
    if (hooked || winmm == nullptr) {
        return;
    }
    // Set only once winmm.dll was found, so calls made before it is loaded change nothing and a
    // later one can still place the hooks.
    hooked = true;
    HMODULE pinned = nullptr;
    // Pinning keeps winmm.dll loaded until the process ends, whoever frees it; otherwise get_caps
    // and the pointers to the originals could be left pointing at unloaded code.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "winmm.dll", &pinned);
    get_caps = reinterpret_cast<GetDevCapsFunction>(
        reinterpret_cast<void*>(GetProcAddress(winmm, "joyGetDevCapsA")));
    hook_joystick_functions(reinterpret_cast<void*>(GetProcAddress(winmm, "joyGetPosEx")),
                            reinterpret_cast<void*>(GetProcAddress(winmm, "joyGetPos")));
}

void hook_joystick_functions(void* pos_ex, void* pos) {
    if (pos_ex) {
        place_input_hook(pos_ex, reinterpret_cast<void*>(&get_pos_ex_detour), &get_pos_ex_original);
    }
    if (pos) {
        place_input_hook(pos, reinterpret_cast<void*>(&get_pos_detour), &get_pos_original);
    }
}
