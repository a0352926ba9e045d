/*
 * Detours on three user32 calls stand between the game and its raw input. The two reading calls
 * run the real function first, then hand the reports to read_by_game, which feeds the overlay from
 * the untouched report and afterwards edits the game's buffer in place; the other order could feed
 * the overlay reports already emptied. The registration call marks the cached device flags as
 * stale, and the next report read learns them again. The record of pressed keys and buttons
 * carries over from report to report, so that a release can be matched with a press the game saw.
 */
#include "overlay/raw_input.h"

#include <atomic>
#include <vector>

#include "overlay/game_input_hooks.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/taken_input.h"

namespace {

constexpr USHORT GENERIC_DESKTOP = 1;
constexpr USHORT MOUSE_USAGE = 2;
constexpr USHORT KEYBOARD_USAGE = 6;
constexpr USHORT NO_KEY = 0xFF;  // what Windows reports for a key to be ignored
// The reading calls' error answer; being the largest UINT, it also serves report_size as a size no
// report reaches.
constexpr UINT FAILED_READ = static_cast<UINT>(-1);

using GetRawInputDataFunction = UINT(WINAPI*)(HRAWINPUT, UINT, void*, UINT*, UINT);
using GetRawInputBufferFunction = UINT(WINAPI*)(RAWINPUT*, UINT*, UINT);
using RegisterFunction = BOOL(WINAPI*)(const RAWINPUTDEVICE*, UINT, UINT);

void* get_raw_input_data_original = nullptr;
void* get_raw_input_buffer_original = nullptr;
void* register_original = nullptr;

// Whether the game turned the window's own messages off, per kind of device;
// learnt anew after each registration.
std::atomic<bool> registrations_known{false};
std::atomic<bool> mouse_without_messages{false};
std::atomic<bool> keys_without_messages{false};
// The report the overlay took last: a game may read one report twice.
std::atomic<HRAWINPUT> report_taken{nullptr};

// The thread that reads the game's reports: what the game saw pressed.
bool game_key_down[256] = {};
USHORT game_buttons_down = 0;  // the RI_MOUSE_*_DOWN flags of buttons down

struct MouseButtonReport {
    USHORT down;
    USHORT up;
    UINT down_message;
    UINT up_message;
    // For the X buttons the high word names the button, which the up message needs too.
    WPARAM wparam;  // of the down message
};
constexpr MouseButtonReport MOUSE_BUTTONS[] = {
    {RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_LEFT_BUTTON_UP, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
    {RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_UP, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
    {RI_MOUSE_MIDDLE_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_UP, WM_MBUTTONDOWN, WM_MBUTTONUP,
     MK_MBUTTON},
    {RI_MOUSE_BUTTON_4_DOWN, RI_MOUSE_BUTTON_4_UP, WM_XBUTTONDOWN, WM_XBUTTONUP,
     MAKEWPARAM(MK_XBUTTON1, XBUTTON1)},
    {RI_MOUSE_BUTTON_5_DOWN, RI_MOUSE_BUTTON_5_UP, WM_XBUTTONDOWN, WM_XBUTTONUP,
     MAKEWPARAM(MK_XBUTTON2, XBUTTON2)},
};

void learn_registrations() {
    // Raised before the query: a registration that ends during it lowers the flag again, and the
    // next report asks anew.
    if (registrations_known.exchange(true)) {
        return;
    }
    UINT count = 0;
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    std::vector<RAWINPUTDEVICE> devices(count);
    // With no device or a failed read, both flags end up false and the overlay relies on the
    // window's messages.
    if (count == 0 ||
        GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE)) == FAILED_READ) {
        devices.clear();
    }
    bool mouse = false;
    bool keys = false;
    for (const RAWINPUTDEVICE& device : devices) {
        const bool no_messages = (device.dwFlags & RIDEV_NOLEGACY) != 0;
        mouse |= device.usUsagePage == GENERIC_DESKTOP && device.usUsage == MOUSE_USAGE && no_messages;
        keys |= device.usUsagePage == GENERIC_DESKTOP && device.usUsage == KEYBOARD_USAGE && no_messages;
    }
    mouse_without_messages = mouse;
    keys_without_messages = keys;
}

// The window's messages for a key report, as the system would have made them.
void key_to_overlay(const RAWKEYBOARD& key) {
    if (key.VKey != NO_KEY && key.VKey != 0) {
        overlay_key_without_message(key.VKey, key.MakeCode, (key.Flags & RI_KEY_E0) != 0,
                                    (key.Flags & RI_KEY_BREAK) != 0);
    }
}

void mouse_to_overlay(const RAWMOUSE& mouse) {
    // The place comes from the cursor, as a raw report usually holds relative motion rather than a
    // position.
    POINT screen{};
    GetCursorPos(&screen);
    POINT at = screen;
    ScreenToClient(game_window, &at);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    overlay_input_without_message(WM_MOUSEMOVE, 0, where);
    for (const MouseButtonReport& button : MOUSE_BUTTONS) {
        if ((mouse.usButtonFlags & button.down) != 0) {
            overlay_input_without_message(button.down_message, button.wparam, where);
        }
        if ((mouse.usButtonFlags & button.up) != 0) {
            // An up message keeps only the high word: for XBUTTON2, 0x20040 becomes 0x20000; for
            // the left button, 1 becomes 0.
            overlay_input_without_message(button.up_message, HIWORD(button.wparam) << 16, where);
        }
    }
    if ((mouse.usButtonFlags & RI_MOUSE_WHEEL) != 0) {
        // The wheel's signed turn goes in the high word: one notch back, -120, is 0xFF88 and gives
        // 0xFF880000. Unlike the button messages, this one carries screen coordinates.
        overlay_input_without_message(WM_MOUSEWHEEL, MAKEWPARAM(0, mouse.usButtonData),
                                      MAKELPARAM(screen.x, screen.y));
    }
}

// While the game has the mouse, this only records its buttons. Once the window takes it, a release
// passes only if its press was recorded: with left held, the bit is 0x0001, the release 0x0002
// gets through and clears it, and a click made wholly on the window leaves no trace.
void keep_mouse_from_game(RAWMOUSE& mouse) {
    if (!window_takes_mouse()) {
        for (const MouseButtonReport& button : MOUSE_BUTTONS) {
            if ((mouse.usButtonFlags & button.down) != 0) game_buttons_down |= button.down;
            if ((mouse.usButtonFlags & button.up) != 0) game_buttons_down &= ~button.down;
        }
        return;
    }
    USHORT releases = 0;
    for (const MouseButtonReport& button : MOUSE_BUTTONS) {
        if ((mouse.usButtonFlags & button.up) != 0 && (game_buttons_down & button.down) != 0) {
            releases |= button.up;
            game_buttons_down &= ~button.down;
        }
    }
    // Relative, so that the zeros below mean no motion; as an absolute position they would mean a
    // corner of the screen.
    mouse.usFlags = MOUSE_MOVE_RELATIVE;
    mouse.usButtonFlags = releases;
    mouse.usButtonData = 0;
    mouse.ulRawButtons = 0;
    mouse.lLastX = 0;
    mouse.lLastY = 0;
}

void keep_key_from_game(RAWKEYBOARD& key) {
    bool& down = game_key_down[key.VKey & 0xFF];
    const bool up = (key.Flags & RI_KEY_BREAK) != 0;
    // A release of a key the game holds passes even now, or the key would stay down in the game.
    if (!window_takes_key(key.VKey) || (up && down)) {
        down = !up;
        return;
    }
    // `down` keeps its value here: a swallowed repeat of a held key leaves it true, so the real
    // release still passes, while a swallowed first press leaves it false.
    key.VKey = NO_KEY;
    key.MakeCode = KEYBOARD_OVERRUN_MAKE_CODE;
    key.Flags = RI_KEY_BREAK;
    key.Message = WM_KEYUP;
}

// One report the game reads: the overlay's input where no message brings it,
// and the game's copy without what the window takes.
void read_by_game(DWORD type, void* data, bool fresh) {
    learn_registrations();
    if (type == RIM_TYPEMOUSE) {
        auto& mouse = *static_cast<RAWMOUSE*>(data);
        // `fresh` guards the overlay alone, against counting one report twice; the game's copy is
        // edited at every reading, as each fills the buffer again.
        if (fresh && mouse_without_messages.load()) {
            mouse_to_overlay(mouse);
        }
        keep_mouse_from_game(mouse);
    } else if (type == RIM_TYPEKEYBOARD) {
        auto& key = *static_cast<RAWKEYBOARD*>(data);
        if (fresh && keys_without_messages.load()) {
            key_to_overlay(key);
        }
        keep_key_from_game(key);
    }
}

// The bytes a report must have before its device data is touched: 40 for a mouse and 32 for a key
// in a 32-bit process. Other types, such as RIM_TYPEHID, are never edited.
UINT report_size(DWORD type) {
    switch (type) {
    case RIM_TYPEMOUSE: return sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE);
    case RIM_TYPEKEYBOARD: return sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD);
    default: return FAILED_READ;
    }
}

UINT WINAPI get_raw_input_data_detour(HRAWINPUT input, UINT command, void* data, UINT* size,
                                      UINT header_size) {
    const UINT result = reinterpret_cast<GetRawInputDataFunction>(get_raw_input_data_original)(
        input, command, data, size, header_size);
    // A question for the size or the header alone ends here, before report_taken changes, so the
    // full read that follows still counts as fresh.
    if (command != RID_INPUT || data == nullptr || result == FAILED_READ ||
        result < sizeof(RAWINPUTHEADER) || called_from_plugin(__builtin_return_address(0))) {
        return result;
    }
    auto* report = static_cast<RAWINPUT*>(data);
    if (result >= report_size(report->header.dwType)) {
        read_by_game(report->header.dwType, &report->data, report_taken.exchange(input) != input);
    }
    return result;
}

UINT WINAPI get_raw_input_buffer_detour(RAWINPUT* data, UINT* size, UINT header_size) {
    const UINT count = reinterpret_cast<GetRawInputBufferFunction>(get_raw_input_buffer_original)(
        data, size, header_size);
    if (data == nullptr || count == 0 || count == FAILED_READ ||
        called_from_plugin(__builtin_return_address(0))) {
        return count;
    }
    static const bool wow64 = [] {
        BOOL under_wow64 = FALSE;
        return IsWow64Process(GetCurrentProcess(), &under_wow64) && under_wow64;
    }();
    // A buffered read takes its reports off the queue, so each one counts as fresh.
    for_each_buffered_report(data, count, wow64,
                             [](DWORD type, void* report) { read_by_game(type, report, true); });
    return count;
}

BOOL WINAPI register_detour(const RAWINPUTDEVICE* devices, UINT count, UINT size) {
    const BOOL registered =
        reinterpret_cast<RegisterFunction>(register_original)(devices, count, size);
    // Lowered after the real call: before it, a report read in between could learn the old
    // registrations and keep them.
    registrations_known = false;
    return registered;
}

void hook(HMODULE user32, const char* name, void* detour, void** original) {
    if (void* target = reinterpret_cast<void*>(GetProcAddress(user32, name))) {
        place_input_hook(target, detour, original);
    }
}

}  // namespace

// Registrations made before the hooks still count: the flag starts false, and learn_registrations
// asks the system for the whole list.
void hook_raw_input() {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    hook(user32, "RegisterRawInputDevices", reinterpret_cast<void*>(&register_detour),
         &register_original);
    hook(user32, "GetRawInputData", reinterpret_cast<void*>(&get_raw_input_data_detour),
         &get_raw_input_data_original);
    hook(user32, "GetRawInputBuffer", reinterpret_cast<void*>(&get_raw_input_buffer_detour),
         &get_raw_input_buffer_original);
}

void for_each_buffered_report(void* buffer, UINT count, bool wow64,
                              const std::function<void(DWORD type, void* data)>& each) {
    // The header: type and size, then the device and wParam as pointers of
    // the process's kind (8 bytes each under WOW64).
    const std::size_t header = wow64 ? 24 : sizeof(RAWINPUTHEADER);
    const std::size_t alignment = wow64 ? 8 : sizeof(DWORD_PTR);
    auto* at = static_cast<BYTE*>(buffer);
    for (UINT i = 0; i < count; ++i) {
        const DWORD type = *reinterpret_cast<const DWORD*>(at);
        const DWORD size = *reinterpret_cast<const DWORD*>(at + sizeof(DWORD));
        // A size of zero would also keep the walk on the same report.
        if (size < header) {
            return;  // not a report: stop rather than walk off
        }
        each(type, at + header);
        const auto next = reinterpret_cast<std::uintptr_t>(at) + size;
        // Rounds up to the next aligned address: under WOW64, a 41-byte report at 0x1000 ends at
        // 0x1029, and the next starts at 0x1030.
        at = reinterpret_cast<BYTE*>((next + alignment - 1) & ~(alignment - 1));
    }
}
