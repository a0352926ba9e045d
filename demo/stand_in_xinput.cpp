// A pad for the demo host and the tests, where Wine has none: an XInput DLL of
// our own, loaded as the game's xinput1_3.dll (a native override), whose pads
// the scenario sets. It answers as XInput's documentation says a pad does:
// four user indices, a packet number that changes with every change of the
// state, keystrokes for the buttons pressed and released, the Guide button
// only through ordinal 100 (XInputGetStateEx).
//
//   ZynStandInPad(0, TRUE, XINPUT_GAMEPAD_A, 0, 0, 0, 0, 0, 0);   // pad 0, A held
//   ZynStandInPadReads();        // the XInputGetState calls so far, from anyone
//   ZynStandInPadReadsByOthers();   // of them, those from outside the program's own code
#include <windows.h>
#include <xinput.h>

#include <cstring>

namespace {

constexpr WORD GUIDE_BUTTON = 0x0400;

struct Pad {
    bool connected = false;
    XINPUT_GAMEPAD state{};
    DWORD packet = 0;
    WORD keys_down = 0;  // as XInputGetKeystroke has told them
};

CRITICAL_SECTION pads_lock;
Pad pads[XUSER_MAX_COUNT];
LONG reads = 0;
LONG reads_by_others = 0;  // whose caller lies outside the process's main module

struct Lock {
    Lock() { EnterCriticalSection(&pads_lock); }
    ~Lock() { LeaveCriticalSection(&pads_lock); }
};

bool outside_main_module(const void* caller) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(caller), &module);
    return module != GetModuleHandleA(nullptr);
}

DWORD read_state(DWORD user, XINPUT_STATE* state, bool with_guide, const void* caller) {
    InterlockedIncrement(&reads);
    if (outside_main_module(caller)) {
        InterlockedIncrement(&reads_by_others);
    }
    if (user >= XUSER_MAX_COUNT || state == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    Lock hold;
    const Pad& pad = pads[user];
    if (!pad.connected) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    state->dwPacketNumber = pad.packet;
    state->Gamepad = pad.state;
    if (!with_guide) {
        state->Gamepad.wButtons &= ~GUIDE_BUTTON;
    }
    return ERROR_SUCCESS;
}

// XInput's virtual keys of the buttons, in the order of their bits.
constexpr struct {
    WORD bit;
    WORD key;
} BUTTON_KEYS[] = {
    {XINPUT_GAMEPAD_DPAD_UP, VK_PAD_DPAD_UP}, {XINPUT_GAMEPAD_DPAD_DOWN, VK_PAD_DPAD_DOWN},
    {XINPUT_GAMEPAD_DPAD_LEFT, VK_PAD_DPAD_LEFT}, {XINPUT_GAMEPAD_DPAD_RIGHT, VK_PAD_DPAD_RIGHT},
    {XINPUT_GAMEPAD_START, VK_PAD_START}, {XINPUT_GAMEPAD_BACK, VK_PAD_BACK},
    {XINPUT_GAMEPAD_LEFT_THUMB, VK_PAD_LTHUMB_PRESS}, {XINPUT_GAMEPAD_RIGHT_THUMB, VK_PAD_RTHUMB_PRESS},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, VK_PAD_LSHOULDER}, {XINPUT_GAMEPAD_RIGHT_SHOULDER, VK_PAD_RSHOULDER},
    {XINPUT_GAMEPAD_A, VK_PAD_A}, {XINPUT_GAMEPAD_B, VK_PAD_B},
    {XINPUT_GAMEPAD_X, VK_PAD_X}, {XINPUT_GAMEPAD_Y, VK_PAD_Y},
};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&pads_lock);
    }
    return TRUE;
}

extern "C" {

DWORD WINAPI XInputGetState(DWORD user, XINPUT_STATE* state) {
    return read_state(user, state, false, __builtin_return_address(0));
}

DWORD WINAPI XInputGetStateEx(DWORD user, XINPUT_STATE* state) {
    return read_state(user, state, true, __builtin_return_address(0));
}

DWORD WINAPI XInputSetState(DWORD user, XINPUT_VIBRATION*) {
    if (user >= XUSER_MAX_COUNT) {
        return ERROR_BAD_ARGUMENTS;
    }
    Lock hold;
    return pads[user].connected ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
}

DWORD WINAPI XInputGetCapabilities(DWORD user, DWORD, XINPUT_CAPABILITIES* capabilities) {
    if (user >= XUSER_MAX_COUNT || capabilities == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    Lock hold;
    if (!pads[user].connected) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    std::memset(capabilities, 0, sizeof *capabilities);
    capabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
    capabilities->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
    capabilities->Gamepad.wButtons = 0xF3FF;
    return ERROR_SUCCESS;
}

// One press or release a call, of the buttons' changes since the last call.
DWORD WINAPI XInputGetKeystroke(DWORD user, DWORD, XINPUT_KEYSTROKE* keystroke) {
    if (user >= XUSER_MAX_COUNT || keystroke == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    Lock hold;
    Pad& pad = pads[user];
    if (!pad.connected) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    for (const auto& button : BUTTON_KEYS) {
        const bool down = (pad.state.wButtons & button.bit) != 0;
        if (down != ((pad.keys_down & button.bit) != 0)) {
            pad.keys_down ^= button.bit;
            std::memset(keystroke, 0, sizeof *keystroke);
            keystroke->VirtualKey = button.key;
            keystroke->Flags = down ? XINPUT_KEYSTROKE_KEYDOWN : XINPUT_KEYSTROKE_KEYUP;
            keystroke->UserIndex = static_cast<BYTE>(user);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_EMPTY;
}

void WINAPI XInputEnable(BOOL) {}

// The scenario's hand on pad `user`: plugged in or out, and what it holds.
void WINAPI ZynStandInPad(DWORD user, BOOL connected, WORD buttons, BYTE left_trigger,
                          BYTE right_trigger, SHORT left_x, SHORT left_y, SHORT right_x,
                          SHORT right_y) {
    if (user >= XUSER_MAX_COUNT) {
        return;
    }
    const XINPUT_GAMEPAD state{buttons, left_trigger, right_trigger, left_x, left_y, right_x, right_y};
    Lock hold;
    Pad& pad = pads[user];
    if (!pad.connected && connected) {
        pad.keys_down = 0;
    }
    if (pad.connected != (connected != FALSE) || std::memcmp(&pad.state, &state, sizeof state) != 0) {
        ++pad.packet;
    }
    pad.connected = connected != FALSE;
    pad.state = state;
}

LONG WINAPI ZynStandInPadReads() { return reads; }

LONG WINAPI ZynStandInPadReadsByOthers() { return reads_by_others; }

}  // extern "C"
