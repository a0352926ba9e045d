/*
 * Turns a UTF-8 or wide path into one that Windows' wide file calls accept at any length, by
 * making a long path full and putting the matching prefix before it.
 */
#include "startup/windows_path.h"

#include <windows.h>

#include <vector>

#include "startup/text_encoding.h"

namespace {

constexpr std::wstring_view PREFIX = L"\\\\?\\";
constexpr std::wstring_view UNC_PREFIX = L"\\\\?\\UNC\\";

bool starts_with(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

std::wstring full_path(const std::wstring& path) {
    std::vector<wchar_t> full(path.size() + MAX_PATH);
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                                              full.data(), nullptr);
        if (length == 0) {
            return {};
        }
        if (length < full.size()) {
            return std::wstring(full.data(), length);
        }
        // When the buffer is too small, the call returns the size it needs, so the loop grows the
        // buffer and asks again.
        full.resize(length + 1);
    }
}

}  // namespace

std::wstring long_form(std::wstring_view path) {
    // "\\?\" and the device form "\\.\" are taken as they stand already.
    if (path.size() < LONG_FORM_FROM || starts_with(path, PREFIX) ||
        starts_with(path, L"\\\\.\\")) {
        return std::wstring(path);
    }
    const std::wstring full = full_path(std::wstring(path));
    if (starts_with(full, L"\\\\")) {
        // "\\server\share" loses its two leading backslashes, because "UNC\" in the prefix takes
        // their place.
        return std::wstring(UNC_PREFIX) + full.substr(2);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        return std::wstring(PREFIX) + full;
    }
    // An empty result from full_path fails both tests above and ends here.
    return std::wstring(path);
}

std::wstring windows_path(std::string_view utf8_path) {
    return long_form(wide_from_utf8(utf8_path));
}
