/*
 * Reads the game's input through several Windows interfaces and reports what each one saw. The
 * open functions set up the pad, DirectInput and Raw Input as game_input_ways asks, and
 * read_game_input then polls once a frame, comparing with the state kept from the frame before so
 * that a held key is reported once. Raw Input arrives by window message instead, through
 * note_raw_input. The pad functions also let a scenario set what pad 0 shows.
 */
#include "host_game_input.h"

#define DIRECTINPUT_VERSION 0x0800
#include <dinput.h>
#include <xinput.h>

#include <cstring>

#include "host_report.h"

GameInputWays game_input_ways;

namespace {

using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
using SetPad = void(WINAPI*)(DWORD, BOOL, WORD, BYTE, BYTE, SHORT, SHORT, SHORT, SHORT);
using CountReads = LONG(WINAPI*)();

GetState pad_get_state = nullptr;
SetPad set_pad = nullptr;
CountReads count_reads_by_others = nullptr;
XINPUT_STATE pad_read{};
// Tells a pad never read from one read as all zeros: without it, a first state with packet 0 and
// no buttons would equal the empty pad_read and go unreported.
bool pad_read_once = false;

IDirectInput8A* direct_input = nullptr;
IDirectInputDevice8A* keyboard = nullptr;
IDirectInputDevice8A* mouse = nullptr;
BYTE keys_seen[256] = {};     // down in the last state read
BYTE buttons_seen[8] = {};
bool async_down[256] = {};

// The keys GetAsyncKeyState is asked about: those a player types and the
// ones that drive a game's menus, and the mouse's left button.
bool polled_key(int key) {
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == VK_RETURN ||
           key == VK_ESCAPE || key == VK_BACK || key == VK_SPACE || key == VK_UP ||
           key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_LBUTTON;
}

IDirectInputDevice8A* open_device(HWND window, const GUID& guid, const DIDATAFORMAT& format,
                                  std::string& error) {
    IDirectInputDevice8A* device = nullptr;
    // Background and non-exclusive, so the device can be read while another window has the front,
    // and others can use it too.
    if (FAILED(direct_input->CreateDevice(guid, &device, nullptr)) ||
        FAILED(device->SetDataFormat(&format)) ||
        FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
        error = "cannot open a DirectInput device";
        return nullptr;
    }
    // A DirectInput device buffers nothing until it is given a size, and the size cannot be
    // changed while the device is acquired, so this comes before Acquire.
    DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 128};
    device->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
    device->Acquire();
    return device;
}

// Presses in a device's buffer, as the game takes them.
template <typename Each>
void take_buffered(IDirectInputDevice8A* device, Each each) {
    // One call takes at most 64 events out of the buffer; the rest wait for the next frame. count
    // goes in as the room in items and comes back as the number filled.
    DIDEVICEOBJECTDATA items[64];
    DWORD count = 64;
    // The device was lost, so there is nothing to take; it is acquired again for the next frame's
    // read.
    if (device->GetDeviceData(sizeof items[0], items, &count, 0) == DIERR_NOTACQUIRED) {
        device->Acquire();
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        // The high bit of the low byte marks a press: 0x80 passes, while a release, 0x00, is
        // skipped.
        if ((items[i].dwData & 0x80) != 0) {
            each(items[i].dwOfs);
        }
    }
}

void read_direct_input() {
    if (keyboard) {
        BYTE keys[256] = {};
        if (SUCCEEDED(keyboard->GetDeviceState(sizeof keys, keys))) {
            for (int key = 0; key < 256; ++key) {
                // Reports only the change from up to down, so a key held for ten frames gives one
                // record. A key pressed and let go between two frames never shows in the state,
                // but still comes through the buffer as "data".
                if ((keys[key] & 0x80) != 0 && (keys_seen[key] & 0x80) == 0) {
                    add_report({"dinput-key", hex(key), "state"});
                }
                keys_seen[key] = keys[key];
            }
        }
        take_buffered(keyboard, [](DWORD key) { add_report({"dinput-key", hex(key), "data"}); });
    }
    if (mouse) {
        DIMOUSESTATE2 state{};
        if (SUCCEEDED(mouse->GetDeviceState(sizeof state, &state))) {
            for (int button = 0; button < 8; ++button) {
                if ((state.rgbButtons[button] & 0x80) != 0 && (buttons_seen[button] & 0x80) == 0) {
                    add_report({"dinput-button", std::to_string(button), "state"});
                }
                buttons_seen[button] = state.rgbButtons[button];
            }
        }
        take_buffered(mouse, [](DWORD offset) {
            // The mouse's buffer holds movement too, and a movement of -1 is 0xFFFFFFFF, which has
            // the press bit set. The offset is what tells a button from an axis.
            if (offset >= DIMOFS_BUTTON0 && offset <= DIMOFS_BUTTON7) {
                add_report({"dinput-button", std::to_string(offset - DIMOFS_BUTTON0), "data"});
            }
        });
    }
}

}  // namespace

bool open_game_pad() {
    HMODULE pad = LoadLibraryA("xinput1_3.dll");
    if (pad == nullptr) {
        return false;
    }
    pad_get_state = reinterpret_cast<GetState>(reinterpret_cast<void*>(GetProcAddress(pad, "XInputGetState")));
    set_pad = reinterpret_cast<SetPad>(reinterpret_cast<void*>(GetProcAddress(pad, "ZynStandInPad")));
    count_reads_by_others = reinterpret_cast<CountReads>(
        reinterpret_cast<void*>(GetProcAddress(pad, "ZynStandInPadReadsByOthers")));
    if (!pad_get_state || !set_pad || !count_reads_by_others) {
        return false;
    }
    // Plugs the pad in with nothing pressed; it needs set_pad, found above.
    hold_pad(0);
    return true;
}

bool open_game_input(HWND window, std::string& error) {
    if (game_input_ways.dinput_keyboard || game_input_ways.dinput_mouse) {
        // Loaded only where the scenario asks for it, as the render APIs are.
        using Create = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, void**, IUnknown*);
        const auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(
            GetProcAddress(LoadLibraryA("dinput8.dll"), "DirectInput8Create")));
        if (create == nullptr ||
            FAILED(create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                          reinterpret_cast<void**>(&direct_input), nullptr))) {
            error = "cannot open DirectInput";
            return false;
        }
        // A failed open_device has already filled error, so the caller gets its reason unchanged.
        if (game_input_ways.dinput_keyboard &&
            !(keyboard = open_device(window, GUID_SysKeyboard, c_dfDIKeyboard, error))) {
            return false;
        }
        if (game_input_ways.dinput_mouse &&
            !(mouse = open_device(window, GUID_SysMouse, c_dfDIMouse2, error))) {
            return false;
        }
    }
    if (game_input_ways.raw_input) {
        // Usage page 1 holds the generic desktop devices, in which usage 2 is the mouse and 6 the
        // keyboard. RIDEV_NOLEGACY stops the ordinary key and mouse messages for them.
        const DWORD flags = game_input_ways.raw_without_messages ? RIDEV_NOLEGACY : 0;
        const RAWINPUTDEVICE devices[] = {{1, 2, flags, window}, {1, 6, flags, window}};
        if (!RegisterRawInputDevices(devices, 2, sizeof devices[0])) {
            error = "cannot register Raw Input";
            return false;
        }
    }
    return true;
}

void read_game_input() {
    if (pad_get_state) {
        XINPUT_STATE state{};
        const DWORD result = pad_get_state(0, &state);
        // A new packet number counts as a change even with the same buttons, as when only a stick
        // moved. A failed read reports nothing and leaves pad_read as it was.
        if (result == ERROR_SUCCESS &&
            (!pad_read_once || state.dwPacketNumber != pad_read.dwPacketNumber ||
             state.Gamepad.wButtons != pad_read.Gamepad.wButtons)) {
            add_report({"game-pad", hex(state.Gamepad.wButtons), std::to_string(state.dwPacketNumber)});
            pad_read = state;
            pad_read_once = true;
        }
    }
    read_direct_input();
    if (game_input_ways.async_keys) {
        for (int key = 1; key < 256; ++key) {
            if (!polled_key(key)) {
                continue;
            }
            // The sign bit of the result means that the key is down now; the low bit, a press
            // since an earlier call, is ignored.
            const bool down = GetAsyncKeyState(key) < 0;
            if (down && !async_down[key]) {
                add_report({"async-key", hex(key)});
            }
            async_down[key] = down;
        }
    }
}

void note_raw_input(LPARAM report) {
    RAWINPUT input{};
    // Goes in as the room in input. A report too large for it makes the call fail, and is passed
    // over.
    UINT size = sizeof input;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(report), RID_INPUT, &input, &size,
                        sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1)) {
        return;
    }
    if (input.header.dwType == RIM_TYPEKEYBOARD) {
        // Windows sends make again while a key is held, so one long press can give several "make"
        // records before its "break".
        add_report({"raw-key", hex(input.data.keyboard.VKey),
                    (input.data.keyboard.Flags & RI_KEY_BREAK) ? "break" : "make"});
    } else if (input.header.dwType == RIM_TYPEMOUSE && input.data.mouse.usButtonFlags != 0) {
        add_report({"raw-button", hex(input.data.mouse.usButtonFlags)});
    }
}

void hold_pad(std::uint16_t buttons) {
    if (set_pad) {
        set_pad(0, TRUE, buttons, 0, 0, 0, 0, 0, 0);
    }
}

void unplug_pad() {
    if (set_pad) {
        set_pad(0, FALSE, 0, 0, 0, 0, 0, 0, 0);
    }
}

long pad_reads_by_others() { return count_reads_by_others ? count_reads_by_others() : 0; }

// Comes from the last reported state, so the buttons stand after the pad is unplugged, until a
// later read succeeds with a change.
std::uint16_t game_pad_buttons() { return pad_read.Gamepad.wButtons; }
