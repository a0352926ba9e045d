#include "overlay/direct_input_hooks.h"

#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <dinput.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <mutex>
#include <vector>

#include "overlay/game_input_hooks.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/taken_input.h"

namespace {

// Places in the method tables.
constexpr int GET_CAPABILITIES = 3;
constexpr int GET_PROPERTY = 5;
constexpr int GET_DEVICE_STATE = 9;
constexpr int GET_DEVICE_DATA = 10;
constexpr int SET_DATA_FORMAT = 11;
constexpr int SET_COOPERATIVE_LEVEL = 13;
constexpr int CREATE_DEVICE = 3;
constexpr int CREATE_DEVICE_EX = 9;  // IDirectInput7

// Distinct method tables hooked at most, per method: the two character sets
// of two DLLs, and room for a device kind of its own.
constexpr std::size_t SLOTS = 8;
constexpr DWORD POV_CENTRED = 0xFFFFFFFF;
constexpr BYTE PRESSED = 0x80;
// The mouse's data offsets (DIMOFS_*).
constexpr DWORD MOUSE_X = 0;
constexpr DWORD MOUSE_Y = 4;
constexpr DWORD MOUSE_WHEEL = 8;
constexpr DWORD MOUSE_BUTTON_0 = 12;
constexpr int MOUSE_BUTTONS = 5;  // the ones Windows has messages for

using GetDeviceState = HRESULT(WINAPI*)(void* device, DWORD size, void* data);
using GetDeviceData = HRESULT(WINAPI*)(void* device, DWORD item_size, DIDEVICEOBJECTDATA* items,
                                       DWORD* count, DWORD flags);
using SetDataFormat = HRESULT(WINAPI*)(void* device, const DIDATAFORMAT* format);
using SetCooperativeLevel = HRESULT(WINAPI*)(void* device, HWND window, DWORD flags);
using GetCapabilities = HRESULT(WINAPI*)(void* device, DIDEVCAPS* capabilities);
using GetProperty = HRESULT(WINAPI*)(void* device, REFGUID property, DIPROPHEADER* header);
using CreateDevice = HRESULT(WINAPI*)(void* input, REFGUID guid, void** device, IUnknown* outer);
using CreateDeviceEx = HRESULT(WINAPI*)(void* input, REFGUID guid, REFIID iid, void** device,
                                        IUnknown* outer);

// The functions hooked for one method, each in a slot with its own detour.
struct Slots {
    std::array<void*, SLOTS> targets{};
    std::array<void*, SLOTS> originals{};
};
Slots state_slots, data_slots, format_slots, cooperation_slots, create_slots, create_ex_slots;
std::recursive_mutex hooking_lock;

enum class Kind { unknown, mouse, keyboard, controller, wheel };

// One piece of a device's data, as the game laid it out.
struct Piece {
    DWORD offset;
    DWORD type;  // DIDFT_GETTYPE of its DIOBJECTDATAFORMAT
};

// What the game told a device, and what the overlay took of it.
struct DeviceRecord {
    void* device = nullptr;
    Kind kind = Kind::unknown;  // asked once
    bool exclusive = false;
    bool reads_state = false;
    std::vector<Piece> layout;  // empty: none recorded
    BYTE buttons_fed = 0;       // an exclusive mouse's buttons as the overlay was told
    std::bitset<256> keys_fed;  // an exclusive keyboard's keys as the overlay was told
    // A keyboard's keys and a mouse's buttons the game was given the press
    // of, by their data offsets: their release is the game's too.
    std::bitset<256> given_pressed;
};
std::mutex records_lock;
std::vector<DeviceRecord> records;
constexpr std::size_t MOST_RECORDS = 64;

DeviceRecord& record_of(void* device) {
    for (DeviceRecord& record : records) {
        if (record.device == device) {
            return record;
        }
    }
    if (records.size() == MOST_RECORDS) {
        records.erase(records.begin());
    }
    records.emplace_back().device = device;
    return records.back();
}

// Inside one of the hooked methods: a method that calls another of them
// (one character set's through the other's) is the game's call once.
thread_local int method_depth = 0;
struct InMethod {
    const bool outermost = method_depth++ == 0;
    ~InMethod() { --method_depth; }
};

void* method(void* object, int index) { return (*static_cast<void***>(object))[index]; }

Kind kind_of(void* device) {
    DIDEVCAPS capabilities{};
    capabilities.dwSize = sizeof capabilities;
    if (FAILED(reinterpret_cast<GetCapabilities>(method(device, GET_CAPABILITIES))(device,
                                                                                    &capabilities))) {
        return Kind::unknown;
    }
    const BYTE type = GET_DIDEVICE_TYPE(capabilities.dwDevType);
    const BYTE subtype = GET_DIDEVICE_SUBTYPE(capabilities.dwDevType);
    switch (type) {
    case DI8DEVTYPE_MOUSE: case DIDEVTYPE_MOUSE: return Kind::mouse;
    case DI8DEVTYPE_KEYBOARD: case DIDEVTYPE_KEYBOARD: return Kind::keyboard;
    case DI8DEVTYPE_DRIVING: case DI8DEVTYPE_SUPPLEMENTAL: return Kind::wheel;
    case DIDEVTYPE_JOYSTICK: return subtype == DIDEVTYPEJOYSTICK_WHEEL ? Kind::wheel : Kind::controller;
    default: return Kind::controller;
    }
}

// DIJOYSTATE's layout, and DIJOYSTATE2's, which begins the same.
std::vector<Piece> standard_layout(DWORD size) {
    std::vector<Piece> layout;
    const bool second = size == sizeof(DIJOYSTATE2);
    if (size != sizeof(DIJOYSTATE) && !second) {
        return layout;
    }
    for (DWORD offset = 0; offset < 32; offset += 4) layout.push_back({offset, DIDFT_ABSAXIS});
    for (DWORD offset = 32; offset < 48; offset += 4) layout.push_back({offset, DIDFT_POV});
    const DWORD buttons_end = second ? 176 : 80;
    for (DWORD offset = 48; offset < buttons_end; ++offset) layout.push_back({offset, DIDFT_PSHBUTTON});
    for (DWORD offset = 176; second && offset < size; offset += 4) {
        layout.push_back({offset, DIDFT_ABSAXIS});
    }
    return layout;
}

std::vector<Piece> layout_of(void* device, DWORD size) {
    {
        std::lock_guard hold(records_lock);
        const DeviceRecord& record = record_of(device);
        if (!record.layout.empty()) {
            return record.layout;
        }
    }
    return standard_layout(size);
}

LONG middle_of_range(void* device, DWORD offset) {
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwObj = offset;
    range.diph.dwHow = DIPH_BYOFFSET;
    if (FAILED(reinterpret_cast<GetProperty>(method(device, GET_PROPERTY))(device, DIPROP_RANGE,
                                                                            &range.diph))) {
        return 0;
    }
    return static_cast<LONG>((static_cast<long long>(range.lMin) + range.lMax) / 2);
}

// What a controller's piece reads at rest: a button up, a point of view
// centred, an axis in the middle (a wheel's and pedals' as they are).
bool rest_value(void* device, Kind kind, const Piece& piece, DWORD& value) {
    if ((piece.type & DIDFT_AXIS) != 0) {
        if (kind == Kind::wheel) {
            return false;
        }
        value = (piece.type & DIDFT_ABSAXIS) != 0 ? static_cast<DWORD>(middle_of_range(device, piece.offset)) : 0;
        return true;
    }
    if ((piece.type & DIDFT_POV) != 0) {
        value = POV_CENTRED;
        return true;
    }
    value = 0;
    return (piece.type & DIDFT_BUTTON) != 0;
}

void controller_at_rest(void* device, Kind kind, BYTE* data, DWORD size) {
    const std::vector<Piece> layout = layout_of(device, size);
    if (layout.empty()) {
        if (kind != Kind::wheel) {
            std::memset(data, 0, size);  // laid out as the game alone knows: nothing held
        }
        return;
    }
    for (const Piece& piece : layout) {
        DWORD value = 0;
        if (!rest_value(device, kind, piece, value)) {
            continue;
        }
        if ((piece.type & DIDFT_BUTTON) != 0) {
            if (piece.offset < size) data[piece.offset] = 0;
        } else if (piece.offset + sizeof value <= size) {
            std::memcpy(data + piece.offset, &value, sizeof value);
        }
    }
}

// An exclusive mouse's pointer over the game's window, in client pixels.
POINT pointer{-1, -1};

void move_pointer(LONG dx, LONG dy) {
    RECT client{};
    GetClientRect(game_window, &client);
    if (pointer.x < 0) {
        pointer = {client.right / 2, client.bottom / 2};
    }
    pointer.x = std::clamp<LONG>(pointer.x + dx, 0, std::max<LONG>(client.right - 1, 0));
    pointer.y = std::clamp<LONG>(pointer.y + dy, 0, std::max<LONG>(client.bottom - 1, 0));
    overlay_input_without_message(WM_MOUSEMOVE, 0, MAKELPARAM(pointer.x, pointer.y));
}

// Whether the window takes the mouse the game reads through `record`: an
// exclusive one drives the overlay's own pointer, a shared one the cursor.
// Under records_lock.
bool window_takes_mouse_of(const DeviceRecord& record) {
    return record.exclusive && pointer.x >= 0 ? window_takes_mouse_at(pointer) : window_takes_mouse();
}

void button_to_overlay(int button, bool down) {
    static constexpr UINT DOWN[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN,
                                    WM_XBUTTONDOWN};
    static constexpr UINT UP[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP,
                                  WM_XBUTTONUP};
    const WPARAM x_button = button == 3 ? XBUTTON1 : button == 4 ? XBUTTON2 : 0;
    overlay_input_without_message(down ? DOWN[button] : UP[button], MAKEWPARAM(0, x_button),
                                  MAKELPARAM(pointer.x, pointer.y));
}

void wheel_to_overlay(LONG delta) {
    POINT screen = pointer;
    ClientToScreen(game_window, &screen);
    overlay_input_without_message(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<SHORT>(delta)),
                                  MAKELPARAM(screen.x, screen.y));
}

void buttons_to_overlay(DeviceRecord& record, BYTE buttons) {
    for (int button = 0; button < MOUSE_BUTTONS; ++button) {
        const BYTE bit = static_cast<BYTE>(1u << button);
        if (((buttons ^ record.buttons_fed) & bit) != 0) {
            button_to_overlay(button, (buttons & bit) != 0);
        }
    }
    record.buttons_fed = buttons;
}

// An exclusive mouse's state: the overlay's pointer and clicks (DIMOUSESTATE).
void mouse_state_to_overlay(void* device, const BYTE* data, DWORD size) {
    std::lock_guard hold(records_lock);
    DeviceRecord& record = record_of(device);
    record.reads_state = true;
    if (!record.exclusive || size < sizeof(DIMOUSESTATE)) {
        return;
    }
    DIMOUSESTATE state;
    std::memcpy(&state, data, sizeof state);
    if (state.lX != 0 || state.lY != 0 || pointer.x < 0) {
        move_pointer(state.lX, state.lY);
    }
    BYTE buttons = 0;
    for (int button = 0; button < 4; ++button) {
        buttons |= (state.rgbButtons[button] & PRESSED) != 0 ? 1u << button : 0;
    }
    if (size >= sizeof(DIMOUSESTATE2)) {
        buttons |= (data[offsetof(DIMOUSESTATE2, rgbButtons) + 4] & PRESSED) != 0 ? 1u << 4 : 0;
    }
    buttons_to_overlay(record, buttons);
    if (state.lZ != 0) {
        wheel_to_overlay(state.lZ);
    }
}

// A key of a keyboard the game took exclusively, which gives its window no
// key messages: the overlay's F11, media keys and typing.
void key_to_overlay(DWORD scan_code, bool down) {
    const UINT scan = scan_code & 0x7F;
    const bool extended = (scan_code & 0x80) != 0;
    const UINT virtual_key = MapVirtualKeyW(scan | (extended ? 0xE000 : 0), MAPVK_VSC_TO_VK_EX);
    if (virtual_key != 0) {
        overlay_key_without_message(virtual_key, scan, extended, !down);
    }
}

void keyboard_state_to_overlay(void* device, const BYTE* keys, DWORD size) {
    std::lock_guard hold(records_lock);
    DeviceRecord& record = record_of(device);
    record.reads_state = true;
    if (!record.exclusive) {
        return;
    }
    for (DWORD key = 0; key < size && key < 256; ++key) {
        const bool down = (keys[key] & PRESSED) != 0;
        if (down != record.keys_fed.test(key)) {
            record.keys_fed.set(key, down);
            key_to_overlay(key, down);
        }
    }
}

DIDEVICEOBJECTDATA* item_at(DIDEVICEOBJECTDATA* items, DWORD item_size, DWORD i) {
    return reinterpret_cast<DIDEVICEOBJECTDATA*>(reinterpret_cast<BYTE*>(items) + i * item_size);
}

// An exclusive keyboard's buffered data, where the game reads no state of it.
void keyboard_data_to_overlay(void* device, DIDEVICEOBJECTDATA* items, DWORD item_size,
                              DWORD count) {
    std::lock_guard hold(records_lock);
    DeviceRecord& record = record_of(device);
    if (!record.exclusive || record.reads_state) {
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& item = *item_at(items, item_size, i);
        const bool down = (item.dwData & PRESSED) != 0;
        record.keys_fed.set(item.dwOfs & 0xFF, down);
        key_to_overlay(item.dwOfs, down);
    }
}

// An exclusive mouse's buffered data, where the game reads no state of it.
void mouse_data_to_overlay(void* device, DIDEVICEOBJECTDATA* items, DWORD item_size, DWORD count) {
    std::lock_guard hold(records_lock);
    DeviceRecord& record = record_of(device);
    if (!record.exclusive || record.reads_state) {
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& item = *item_at(items, item_size, i);
        const auto amount = static_cast<LONG>(item.dwData);
        if (item.dwOfs == MOUSE_X) {
            move_pointer(amount, 0);
        } else if (item.dwOfs == MOUSE_Y) {
            move_pointer(0, amount);
        } else if (item.dwOfs == MOUSE_WHEEL) {
            wheel_to_overlay(amount);
        } else if (item.dwOfs >= MOUSE_BUTTON_0 && item.dwOfs < MOUSE_BUTTON_0 + MOUSE_BUTTONS) {
            const BYTE bit = static_cast<BYTE>(1u << (item.dwOfs - MOUSE_BUTTON_0));
            buttons_to_overlay(record, (item.dwData & PRESSED) != 0 ? record.buttons_fed | bit
                                                                   : record.buttons_fed & ~bit);
        }
    }
}

Kind kind_of_record(void* device) {
    {
        std::lock_guard hold(records_lock);
        const DeviceRecord& record = record_of(device);
        if (record.kind != Kind::unknown) {
            return record.kind;
        }
    }
    const Kind kind = kind_of(device);
    std::lock_guard hold(records_lock);
    record_of(device).kind = kind;
    return kind;
}

HRESULT state_for_game(void* original, void* device, DWORD size, void* data) {
    InMethod in_method;
    const HRESULT result = reinterpret_cast<GetDeviceState>(original)(device, size, data);
    if (!in_method.outermost || FAILED(result) || data == nullptr) {
        return result;
    }
    const Kind kind = kind_of_record(device);
    auto* bytes = static_cast<BYTE*>(data);
    if (kind == Kind::keyboard) {
        keyboard_state_to_overlay(device, bytes, size);  // F11 comes while hidden
    }
    if (!window_takes_pad()) {
        return result;  // hidden: nothing is taken
    }
    switch (kind) {
    case Kind::mouse: {
        mouse_state_to_overlay(device, bytes, size);
        std::lock_guard hold(records_lock);
        if (window_takes_mouse_of(record_of(device))) {
            std::memset(bytes, 0, size);
        }
        break;
    }
    case Kind::keyboard:
        for (DWORD key = 0; key < size && key < 256; ++key) {
            if (window_takes_scan_code(key)) bytes[key] = 0;
        }
        break;
    case Kind::controller:
    case Kind::wheel:
        controller_at_rest(device, kind, bytes, size);
        break;
    case Kind::unknown:
        break;
    }
    return result;
}

// Whether the game is given a keyboard's key or a mouse's button: never a
// press the window takes, always the release of a press the game was given.
bool press_or_release_for_game(DeviceRecord& record, DWORD offset, bool press, bool taken) {
    const std::size_t bit = offset & 0xFF;
    if (press) {
        if (!taken) record.given_pressed.set(bit);
        return !taken;
    }
    if (record.given_pressed.test(bit)) {
        record.given_pressed.reset(bit);
        return true;
    }
    return !taken;
}

// Whether the game is given the item, changed as the window wants it.
bool item_for_game(void* device, DeviceRecord& record, const std::vector<Piece>& layout,
                   DIDEVICEOBJECTDATA& item) {
    const bool press = (item.dwData & PRESSED) != 0;
    switch (record.kind) {
    case Kind::mouse:
        if (item.dwOfs < MOUSE_BUTTON_0) {
            return !window_takes_mouse_of(record);  // a move or the wheel
        }
        return press_or_release_for_game(record, item.dwOfs, press, window_takes_mouse_of(record));
    case Kind::keyboard:
        return press_or_release_for_game(record, item.dwOfs, press,
                                         window_takes_scan_code(item.dwOfs));
    case Kind::controller:
    case Kind::wheel: {
        if (!window_takes_pad()) {
            return true;
        }
        const auto piece = std::find_if(layout.begin(), layout.end(),
                                        [&](const Piece& p) { return p.offset == item.dwOfs; });
        if (piece == layout.end()) {
            return true;
        }
        if ((piece->type & DIDFT_BUTTON) != 0) {
            return !press;
        }
        DWORD value = 0;
        if (rest_value(device, record.kind, *piece, value)) {
            item.dwData = value;
        }
        return true;
    }
    case Kind::unknown:
        return true;
    }
    return true;
}

HRESULT data_for_game(void* original, void* device, DWORD item_size, DIDEVICEOBJECTDATA* items,
                      DWORD* count, DWORD flags) {
    InMethod in_method;
    const HRESULT result =
        reinterpret_cast<GetDeviceData>(original)(device, item_size, items, count, flags);
    if (!in_method.outermost || FAILED(result) || items == nullptr || count == nullptr ||
        *count == 0 || item_size < sizeof(DIDEVICEOBJECTDATA_DX3)) {
        return result;
    }
    const Kind kind = kind_of_record(device);
    if (kind == Kind::unknown || ((kind == Kind::controller || kind == Kind::wheel) &&
                                  !window_takes_pad())) {
        return result;
    }
    const bool peek = (flags & DIGDD_PEEK) != 0;
    if (kind == Kind::mouse && !peek && window_takes_pad()) {
        mouse_data_to_overlay(device, items, item_size, *count);
    }
    if (kind == Kind::keyboard && !peek) {
        keyboard_data_to_overlay(device, items, item_size, *count);
    }
    const std::vector<Piece> layout =
        kind == Kind::controller || kind == Kind::wheel ? layout_of(device, sizeof(DIJOYSTATE2))
                                                        : std::vector<Piece>{};
    std::lock_guard hold(records_lock);
    // A peek leaves the items in the buffer: what the game was given is
    // noted when it takes them.
    DeviceRecord noted = record_of(device);
    DeviceRecord& record = peek ? noted : record_of(device);
    DWORD kept = 0;
    for (DWORD i = 0; i < *count; ++i) {
        DIDEVICEOBJECTDATA* item = item_at(items, item_size, i);
        if (item_for_game(device, record, layout, *item)) {
            if (kept != i) {
                std::memmove(item_at(items, item_size, kept), item, item_size);
            }
            ++kept;
        }
    }
    *count = kept;
    return result;
}

HRESULT format_for_game(void* original, void* device, const DIDATAFORMAT* format) {
    const HRESULT result = reinterpret_cast<SetDataFormat>(original)(device, format);
    if (SUCCEEDED(result) && format != nullptr && format->rgodf != nullptr) {
        std::vector<Piece> layout;
        for (DWORD i = 0; i < format->dwNumObjs; ++i) {
            layout.push_back({format->rgodf[i].dwOfs, DIDFT_GETTYPE(format->rgodf[i].dwType)});
        }
        std::lock_guard hold(records_lock);
        DeviceRecord& record = record_of(device);
        // A new device at an old one's address sets its own.
        const bool exclusive = record.exclusive;
        record = DeviceRecord{};
        record.device = device;
        record.exclusive = exclusive;
        record.layout = std::move(layout);
    }
    return result;
}

HRESULT cooperation_for_game(void* original, void* device, HWND window, DWORD flags) {
    const HRESULT result = reinterpret_cast<SetCooperativeLevel>(original)(device, window, flags);
    if (SUCCEEDED(result)) {
        std::lock_guard hold(records_lock);
        record_of(device).exclusive = (flags & DISCL_EXCLUSIVE) != 0;
    }
    return result;
}

template <std::size_t Slot>
HRESULT WINAPI state_detour(void* device, DWORD size, void* data) {
    return state_for_game(state_slots.originals[Slot], device, size, data);
}
template <std::size_t Slot>
HRESULT WINAPI data_detour(void* device, DWORD item_size, DIDEVICEOBJECTDATA* items, DWORD* count,
                           DWORD flags) {
    return data_for_game(data_slots.originals[Slot], device, item_size, items, count, flags);
}
template <std::size_t Slot>
HRESULT WINAPI format_detour(void* device, const DIDATAFORMAT* format) {
    return format_for_game(format_slots.originals[Slot], device, format);
}
template <std::size_t Slot>
HRESULT WINAPI cooperation_detour(void* device, HWND window, DWORD flags) {
    return cooperation_for_game(cooperation_slots.originals[Slot], device, window, flags);
}

// A device the game makes may have methods of its own: hooked before the
// game can call them.
template <std::size_t Slot>
HRESULT WINAPI create_detour(void* input, REFGUID guid, void** device, IUnknown* outer) {
    const HRESULT result =
        reinterpret_cast<CreateDevice>(create_slots.originals[Slot])(input, guid, device, outer);
    if (SUCCEEDED(result) && device != nullptr && *device != nullptr) {
        hook_direct_input_device(*static_cast<void***>(*device));
    }
    return result;
}
template <std::size_t Slot>
HRESULT WINAPI create_ex_detour(void* input, REFGUID guid, REFIID iid, void** device,
                                IUnknown* outer) {
    const HRESULT result = reinterpret_cast<CreateDeviceEx>(create_ex_slots.originals[Slot])(
        input, guid, iid, device, outer);
    if (SUCCEEDED(result) && device != nullptr && *device != nullptr) {
        hook_direct_input_device(*static_cast<void***>(*device));
    }
    return result;
}

template <template <std::size_t> class Detour, std::size_t... Slot>
constexpr std::array<void*, SLOTS> detours(std::index_sequence<Slot...>) {
    return {reinterpret_cast<void*>(Detour<Slot>::call)...};
}

// Each detour template as a class, for the table of slots.
template <std::size_t Slot> struct StateDetour { static constexpr auto call = &state_detour<Slot>; };
template <std::size_t Slot> struct DataDetour { static constexpr auto call = &data_detour<Slot>; };
template <std::size_t Slot> struct FormatDetour { static constexpr auto call = &format_detour<Slot>; };
template <std::size_t Slot> struct CooperationDetour {
    static constexpr auto call = &cooperation_detour<Slot>;
};
template <std::size_t Slot> struct CreateDetour { static constexpr auto call = &create_detour<Slot>; };
template <std::size_t Slot> struct CreateExDetour {
    static constexpr auto call = &create_ex_detour<Slot>;
};

const auto STATE_DETOURS = detours<StateDetour>(std::make_index_sequence<SLOTS>());
const auto DATA_DETOURS = detours<DataDetour>(std::make_index_sequence<SLOTS>());
const auto FORMAT_DETOURS = detours<FormatDetour>(std::make_index_sequence<SLOTS>());
const auto COOPERATION_DETOURS = detours<CooperationDetour>(std::make_index_sequence<SLOTS>());
const auto CREATE_DETOURS = detours<CreateDetour>(std::make_index_sequence<SLOTS>());
const auto CREATE_EX_DETOURS = detours<CreateExDetour>(std::make_index_sequence<SLOTS>());

// Hooks `target` in the first free slot, unless one holds it already.
void hook_in_slot(Slots& slots, const std::array<void*, SLOTS>& slot_detours, void* target) {
    std::lock_guard hold(hooking_lock);
    for (std::size_t slot = 0; slot < SLOTS; ++slot) {
        if (slots.targets[slot] == target) {
            return;
        }
        if (slots.targets[slot] == nullptr) {
            if (place_input_hook(target, slot_detours[slot], &slots.originals[slot])) {
                slots.targets[slot] = target;
            }
            return;
        }
    }
}

void hook_direct_input_object(void** methods, bool version_7) {
    hook_in_slot(create_slots, CREATE_DETOURS, methods[CREATE_DEVICE]);
    if (version_7) {
        hook_in_slot(create_ex_slots, CREATE_EX_DETOURS, methods[CREATE_DEVICE_EX]);
    }
}

// A throwaway keyboard and mouse of `input`, for their methods.
template <typename Input, typename Device>
void hook_through(Input* input) {
    for (const GUID* guid : {&GUID_SysKeyboard, &GUID_SysMouse}) {
        Device* device = nullptr;
        if (SUCCEEDED(input->CreateDevice(*guid, &device, nullptr)) && device != nullptr) {
            hook_direct_input_device(*reinterpret_cast<void***>(device));
            device->Release();
        }
    }
}

// One character set's DirectInput object of `create`, through which its
// devices' methods and its CreateDevice are hooked.
template <typename Input, typename Device>
void hook_through_object(FARPROC create_function, DWORD version, REFIID iid, bool version_7) {
    using Create = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, void**, IUnknown*);
    const auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(create_function));
    Input* input = nullptr;
    if (create != nullptr && SUCCEEDED(create(GetModuleHandleA(nullptr), version, iid,
                                              reinterpret_cast<void**>(&input), nullptr))) {
        hook_through<Input, Device>(input);
        hook_direct_input_object(*reinterpret_cast<void***>(input), version_7);
        input->Release();
    }
}

void hook_direct_input_8(HMODULE module) {
    const FARPROC create = GetProcAddress(module, "DirectInput8Create");
    hook_through_object<IDirectInput8A, IDirectInputDevice8A>(create, DIRECTINPUT_VERSION,
                                                             IID_IDirectInput8A, false);
    hook_through_object<IDirectInput8W, IDirectInputDevice8W>(create, DIRECTINPUT_VERSION,
                                                             IID_IDirectInput8W, false);
}

void hook_direct_input_7(HMODULE module) {
    const FARPROC create = GetProcAddress(module, "DirectInputCreateEx");
    hook_through_object<IDirectInput7A, IDirectInputDeviceA>(create, 0x0700, IID_IDirectInput7A, true);
    hook_through_object<IDirectInput7W, IDirectInputDeviceW>(create, 0x0700, IID_IDirectInput7W, true);
}

}  // namespace

void hook_loaded_direct_input_modules() {
    static HMODULE hooked_8 = nullptr;
    static HMODULE hooked_7 = nullptr;
    constexpr struct {
        const char* name;
        HMODULE* hooked;
        void (*hook)(HMODULE);
    } MODULES[] = {{"dinput8.dll", &hooked_8, hook_direct_input_8},
                   {"dinput.dll", &hooked_7, hook_direct_input_7}};
    for (const auto& module : MODULES) {
        HMODULE loaded = GetModuleHandleA(module.name);
        if (loaded == nullptr || loaded == *module.hooked) {
            continue;
        }
        // Our jumps stay in it.
        HMODULE pinned = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, module.name, &pinned);
        *module.hooked = loaded;
        module.hook(loaded);
    }
}

void hook_direct_input_device(void** methods) {
    hook_in_slot(state_slots, STATE_DETOURS, methods[GET_DEVICE_STATE]);
    hook_in_slot(data_slots, DATA_DETOURS, methods[GET_DEVICE_DATA]);
    hook_in_slot(format_slots, FORMAT_DETOURS, methods[SET_DATA_FORMAT]);
    hook_in_slot(cooperation_slots, COOPERATION_DETOURS, methods[SET_COOPERATIVE_LEVEL]);
}
