/*
 * Answers, for input code on other threads, whether the overlay or the game gets an input. The
 * render thread publishes two flags and a set of rectangles; the queries combine them with the
 * window's visibility at the moment of asking. The flags are atomics read without a lock, while
 * the rectangles need areas_lock. Separately, an address can be tested against the memory range of
 * this module.
 */
#include "overlay/taken_input.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_lock.h"

namespace {

std::atomic<bool> wants_mouse{false};
std::atomic<bool> wants_text{false};
// Guards mouse_areas and mouse_area_count, so a reader finds one frame's whole set of rectangles.
std::mutex areas_lock;
std::array<RECT, MOST_MOUSE_AREAS> mouse_areas{};
std::size_t mouse_area_count = 0;

bool window_shows() {
    return !overlay_hidden.load(std::memory_order_relaxed) &&
           overlay_ready.load(std::memory_order_relaxed);
}

// Keys that keep working for the game and the system while the player types.
bool key_left_to_game(std::uint32_t virtual_key) {
    switch (virtual_key) {
    case TOGGLE_KEY:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN:
    case VK_SNAPSHOT:
    case VK_VOLUME_MUTE: case VK_VOLUME_DOWN: case VK_VOLUME_UP:
    case VK_MEDIA_NEXT_TRACK: case VK_MEDIA_PREV_TRACK: case VK_MEDIA_STOP:
    case VK_MEDIA_PLAY_PAUSE:
        return true;
    default:
        return false;
    }
}

bool is_mouse_button_key(std::uint32_t virtual_key) {
    switch (virtual_key) {
    case VK_LBUTTON: case VK_RBUTTON: case VK_MBUTTON: case VK_XBUTTON1: case VK_XBUTTON2:
        return true;
    default:
        return false;
    }
}

struct CodeRange {
    const char* first = nullptr;
    const char* end = nullptr;
};

// The module this code is linked into: the plug-in, or a test program.
CodeRange own_code() {
    HMODULE module = nullptr;
    // The flags make the address argument a place inside the module instead of a name, and take no
    // reference that would need releasing.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&own_code), &module);
    if (module == nullptr) {
        // Both ends null make an empty range, so called_from_plugin then answers false for every
        // address.
        return {};
    }
    // A module handle is its load address, where the PE headers start. Loaded at 0x10000000 with a
    // SizeOfImage of 0x5000, the range ends before 0x10005000.
    const auto* base = reinterpret_cast<const char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return {base, base + nt->OptionalHeader.SizeOfImage};
}

}  // namespace

bool window_takes_pad() { return window_shows(); }

bool window_takes_mouse_at(POINT at) {
    if (!window_shows()) {
        return false;
    }
    if (wants_mouse.load(std::memory_order_relaxed)) {
        return true;
    }
    std::lock_guard hold(areas_lock);
    // PtInRect leaves out the right and bottom edges: an area from 10 to 20 takes x = 19 but not
    // 20.
    return std::any_of(mouse_areas.begin(), mouse_areas.begin() + mouse_area_count,
                       [&](const RECT& area) { return PtInRect(&area, at) != FALSE; });
}

bool window_takes_mouse() {
    if (!window_shows()) {
        return false;
    }
    POINT at{};
    const HWND window = game_window;
    // With no window or no readable cursor there is no point to test, so the published flag
    // decides alone.
    if (window == nullptr || !GetCursorPos(&at) || !ScreenToClient(window, &at)) {
        return wants_mouse.load(std::memory_order_relaxed);
    }
    return window_takes_mouse_at(at);
}

bool window_takes_keys() { return wants_text.load(std::memory_order_relaxed) && window_shows(); }

bool window_takes_key(std::uint32_t virtual_key) {
    // Mouse buttons come first because they follow the pointer, not whether a field takes text.
    if (is_mouse_button_key(virtual_key)) {
        return window_takes_mouse();
    }
    return !key_left_to_game(virtual_key) && window_takes_keys();
}

// Must list the same keys as key_left_to_game; right Alt, for example, is 0x38 + 0x80 = 0xB8.
bool window_takes_scan_code(std::uint32_t scan_code) {
    if (!window_takes_keys()) {
        return false;
    }
    // Scan codes of set 1; the extended ones with their E0 prefix.
    switch (scan_code) {
    case 0x57:                          // F11
    case 0x38: case 0xB8:               // Alt
    case 0xDB: case 0xDC:               // the Windows keys
    case 0xB7:                          // Print Screen
    case 0xA0: case 0xAE: case 0xB0:    // mute, volume down and up
    case 0x99: case 0x90: case 0xA4: case 0xA2:  // next, previous, stop, play/pause
        return false;
    default:
        return true;
    }
}

void publish_taken_input(bool mouse, bool text, const RECT* areas, std::size_t area_count) {
    std::lock_guard hold(areas_lock);
    wants_mouse.store(mouse, std::memory_order_relaxed);
    wants_text.store(text, std::memory_order_relaxed);
    // 20 areas are cut to the first 16; null areas count as 0, so the copy below reads nothing.
    mouse_area_count = areas != nullptr ? std::min(area_count, MOST_MOUSE_AREAS) : 0;
    std::copy(areas, areas + mouse_area_count, mouse_areas.begin());
}

bool called_from_plugin(const void* address) {
    static const CodeRange code = own_code();
    const auto* at = static_cast<const char*>(address);
    return at >= code.first && at < code.end;
}
