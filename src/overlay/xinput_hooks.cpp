#include "overlay/xinput_hooks.h"

#include <array>
#include <atomic>
#include <cstring>

#include "overlay/game_input_hooks.h"
#include "overlay/taken_input.h"

namespace {

constexpr int MODULE_COUNT = static_cast<int>(std::size(XINPUT_MODULES));
// XInputGetStateEx, which has no name.
constexpr WORD GET_STATE_EX = 100;
// Keystrokes drained for the game at most per call, while the window has the pad.
constexpr int KEYSTROKES_DRAINED = 64;

using GetKeystrokeFunction = DWORD(WINAPI*)(DWORD user, DWORD reserved, XINPUT_KEYSTROKE* key);

// Per DLL, where the game's calls go now: the trampolines of our hooks.
struct HookedModule {
    HMODULE module = nullptr;
    void* get_state = nullptr;
    void* get_state_ex = nullptr;
    void* get_keystroke = nullptr;
};
std::array<HookedModule, MODULE_COUNT> hooked{};

// Per pad, what the game was last given: its packet numbers are shifted
// whenever that turns between the truth and nothing pressed, so that a game
// that reads a pad only when its packet number changes sees either.
struct GameView {
    std::atomic<bool> blank{false};
    std::atomic<DWORD> shift{0};
};
std::array<GameView, XUSER_MAX_COUNT> game_views;

DWORD answer_game(void* original, DWORD user, XINPUT_STATE* state, const void* caller) {
    const DWORD result = reinterpret_cast<XInputGetStateFunction>(original)(user, state);
    if (result != ERROR_SUCCESS || state == nullptr || user >= XUSER_MAX_COUNT ||
        called_from_plugin(caller)) {
        return result;
    }
    GameView& view = game_views[user];
    const bool blank = window_takes_pad();
    if (view.blank.exchange(blank) != blank) {
        ++view.shift;
    }
    state->dwPacketNumber += view.shift.load();
    if (blank) {
        std::memset(&state->Gamepad, 0, sizeof state->Gamepad);
    }
    return result;
}

DWORD answer_keystroke(void* original, DWORD user, DWORD reserved, XINPUT_KEYSTROKE* key,
                       const void* caller) {
    const auto real = reinterpret_cast<GetKeystrokeFunction>(original);
    DWORD result = real(user, reserved, key);
    if (result != ERROR_SUCCESS || !window_takes_pad() || called_from_plugin(caller)) {
        return result;
    }
    // The window's presses would wait in the queue for the game until it hides.
    for (int i = 0; i < KEYSTROKES_DRAINED && result == ERROR_SUCCESS; ++i) {
        result = real(user, reserved, key);
    }
    if (key) {
        std::memset(key, 0, sizeof *key);
    }
    return ERROR_EMPTY;
}

template <int Module>
DWORD WINAPI get_state_detour(DWORD user, XINPUT_STATE* state) {
    return answer_game(hooked[Module].get_state, user, state, __builtin_return_address(0));
}

template <int Module>
DWORD WINAPI get_state_ex_detour(DWORD user, XINPUT_STATE* state) {
    return answer_game(hooked[Module].get_state_ex, user, state, __builtin_return_address(0));
}

template <int Module>
DWORD WINAPI get_keystroke_detour(DWORD user, DWORD reserved, XINPUT_KEYSTROKE* key) {
    return answer_keystroke(hooked[Module].get_keystroke, user, reserved, key,
                            __builtin_return_address(0));
}

struct Detours {
    void* get_state;
    void* get_state_ex;
    void* get_keystroke;
};

template <int... Modules>
constexpr std::array<Detours, sizeof...(Modules)> make_detours(
    std::integer_sequence<int, Modules...>) {
    return {Detours{reinterpret_cast<void*>(&get_state_detour<Modules>),
                    reinterpret_cast<void*>(&get_state_ex_detour<Modules>),
                    reinterpret_cast<void*>(&get_keystroke_detour<Modules>)}...};
}
const std::array<Detours, MODULE_COUNT> DETOURS =
    make_detours(std::make_integer_sequence<int, MODULE_COUNT>());

void hook_export(HMODULE module, LPCSTR name, void* detour, void*& original) {
    if (void* target = reinterpret_cast<void*>(GetProcAddress(module, name))) {
        place_input_hook(target, detour, &original);
    }
}

}  // namespace

bool hook_loaded_xinput_modules() {
    bool hooked_one = false;
    for (int i = 0; i < MODULE_COUNT; ++i) {
        HMODULE module = GetModuleHandleA(XINPUT_MODULES[i]);
        if (module == nullptr || module == hooked[i].module) {
            continue;
        }
        // Our jumps stay in it: an unload would leave the game calling into nothing.
        HMODULE pinned = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, XINPUT_MODULES[i], &pinned);
        // Each way to the original is in place before its hook is turned on.
        HookedModule& entry = hooked[i];
        entry = HookedModule{};
        hook_export(module, "XInputGetState", DETOURS[i].get_state, entry.get_state);
        hook_export(module, MAKEINTRESOURCEA(GET_STATE_EX), DETOURS[i].get_state_ex,
                    entry.get_state_ex);
        hook_export(module, "XInputGetKeystroke", DETOURS[i].get_keystroke, entry.get_keystroke);
        entry.module = module;
        hooked_one = true;
    }
    return hooked_one;
}

XInputGetStateFunction xinput_reader() {
    for (int i = 0; i < MODULE_COUNT; ++i) {
        if (GetModuleHandleA(XINPUT_MODULES[i]) == nullptr) {
            continue;
        }
        if (hooked[i].module == GetModuleHandleA(XINPUT_MODULES[i]) && hooked[i].get_state) {
            return reinterpret_cast<XInputGetStateFunction>(hooked[i].get_state);
        }
        // Not hooked (yet): the call comes from the plug-in, which a hook passes through.
        HMODULE pinned = nullptr;
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, XINPUT_MODULES[i], &pinned)) {
            return reinterpret_cast<XInputGetStateFunction>(
                reinterpret_cast<void*>(GetProcAddress(pinned, "XInputGetState")));
        }
    }
    for (const char* name : XINPUT_MODULES) {
        if (HMODULE module = LoadLibraryA(name)) {
            return reinterpret_cast<XInputGetStateFunction>(
                reinterpret_cast<void*>(GetProcAddress(module, "XInputGetState")));
        }
    }
    return nullptr;
}
