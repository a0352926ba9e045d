#include "host_typing.h"

#include <mutex>

namespace {

std::mutex typed_lock;
std::wstring typed;

std::wstring wide_text(UINT code_page, const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()),
                                    wide.data(), static_cast<int>(wide.size())));
    return wide;
}

std::string narrow_text(UINT code_page, const std::wstring& wide) {
    const int size = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(size, '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                        size, nullptr, nullptr);
    return text;
}

}  // namespace

void type_text(HWND window, const std::string& utf8) {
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
