/*
 * Every detour asks the real function first and then clears what the control window has taken, so
 * keys it does not take pass through unchanged. The two single-key detours test one key, while the
 * keyboard detour goes through the whole array. All three check their return address, which lets
 * the plug-in's own calls see the real state.
 */
#include "overlay/key_state_hooks.h"

#include <windows.h>

#include "overlay/game_input_hooks.h"
#include "overlay/taken_input.h"

namespace {

// In GetKeyboardState's array the high bit of a byte means down and the low bit is the toggle.
constexpr BYTE KEY_DOWN_BIT = 0x80;

void* get_async_key_state_original = nullptr;
void* get_key_state_original = nullptr;
void* get_keyboard_state_original = nullptr;

using KeyStateFunction = SHORT(WINAPI*)(int virtual_key);
using KeyboardStateFunction = BOOL(WINAPI*)(BYTE* keys);

// Up, and not pressed since the last call: nothing at all.
SHORT WINAPI get_async_key_state_detour(int virtual_key) {
    const SHORT state = reinterpret_cast<KeyStateFunction>(get_async_key_state_original)(virtual_key);
    // Any bit counts here, not just the sign: the low bit alone tells of a press since the last
    // call, which must be hidden too.
    if (state != 0 && window_takes_key(static_cast<std::uint32_t>(virtual_key) & 0xFF) &&
        !called_from_plugin(__builtin_return_address(0))) {
        return 0;
    }
    return state;
}

// Up; a toggle key keeps its toggle (Caps Lock's light stays as it is).
SHORT WINAPI get_key_state_detour(int virtual_key) {
    const SHORT state = reinterpret_cast<KeyStateFunction>(get_key_state_original)(virtual_key);
    // The sign bit of the SHORT means down. A held Caps Lock that is on may read 0xFF81, and the
    // mask leaves 1: up, still toggled.
    if (state < 0 && window_takes_key(static_cast<std::uint32_t>(virtual_key) & 0xFF) &&
        !called_from_plugin(__builtin_return_address(0))) {
        return static_cast<SHORT>(state & 1);
    }
    return state;
}

BOOL WINAPI get_keyboard_state_detour(BYTE* keys) {
    const BOOL read = reinterpret_cast<KeyboardStateFunction>(get_keyboard_state_original)(keys);
    if (read && keys && (window_takes_keys() || window_takes_mouse()) &&
        !called_from_plugin(__builtin_return_address(0))) {
        for (std::uint32_t key = 0; key < 256; ++key) {
            if (window_takes_key(key)) {
                // 0x81 becomes 0x01, so the toggle survives here as well.
                keys[key] &= static_cast<BYTE>(~KEY_DOWN_BIT);
            }
        }
    }
    return read;
}

void hook(HMODULE user32, const char* name, void* detour, void** original) {
    if (void* target = reinterpret_cast<void*>(GetProcAddress(user32, name))) {
        place_input_hook(target, detour, original);
    }
}

}  // namespace

void hook_key_state() {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    hook(user32, "GetAsyncKeyState", reinterpret_cast<void*>(&get_async_key_state_detour),
         &get_async_key_state_original);
    hook(user32, "GetKeyState", reinterpret_cast<void*>(&get_key_state_detour),
         &get_key_state_original);
    hook(user32, "GetKeyboardState", reinterpret_cast<void*>(&get_keyboard_state_detour),
         &get_keyboard_state_original);
}
