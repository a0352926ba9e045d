/*
 * Sends text to the game as posted characters or as key strokes, and collects what the game's
 * procedure gets back from it. Both directions pass through UTF-16, between UTF-8 and the ANSI
 * code page. The collected text is shared under typed_lock.
 */
#include "host_typing.h"

#include <mutex>

#include "host_game_window.h"

namespace {

std::mutex typed_lock;
std::wstring typed;

std::wstring wide_text(UINT code_page, const std::string& text) {
    // UTF-8 never yields more UTF-16 units than it has bytes, so this size is enough; the resize
    // then cuts it to the count written.
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()),
                                    wide.data(), static_cast<int>(wide.size())));
    return wide;
}

std::string narrow_text(UINT code_page, const std::wstring& wide) {
    // The first call only measures, the second one writes.
    const int size = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(size, '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                        size, nullptr, nullptr);
    return text;
}

// Each character's key, with Shift where it takes it, as a player types it.
void type_keys(const std::wstring& text) {
    for (const wchar_t character : text) {
        const SHORT key = VkKeyScanW(character);
        if (key == -1) {
            continue;  // no key of this keyboard types it
        }
        // VkKeyScanW puts the key in the low byte and the shift state in the high one, where bit 0
        // is Shift. On a US layout "A" gives 0x0141: Shift with key 0x41.
        const bool shift = (HIBYTE(key) & 1) != 0;
        if (shift) send_key_input(VK_SHIFT, true);
        send_key_input(LOBYTE(key), true);
        send_key_input(LOBYTE(key), false);
        if (shift) send_key_input(VK_SHIFT, false);
    }
}

}  // namespace

void type_text(HWND window, const std::string& utf8) {
    if (game_window_ways.real_input) {
        type_keys(wide_text(CP_UTF8, utf8));
        return;
    }
    // Unsigned, so that a byte such as 0xE9 is posted as 233 and not sign-extended to a negative
    // value.
    for (unsigned char byte : narrow_text(CP_ACP, wide_text(CP_UTF8, utf8))) {
        PostMessageA(window, WM_CHAR, byte, 1);
    }
}

void note_typed_character(WPARAM character) {
    const wchar_t read = character > 0xFF ? L'\xFFFD'
                                          : wide_text(CP_ACP, std::string(1, char(character)))[0];
    std::lock_guard hold(typed_lock);
    typed += read;
}

std::string typed_text() {
    std::lock_guard hold(typed_lock);
    return narrow_text(CP_UTF8, typed);
}
