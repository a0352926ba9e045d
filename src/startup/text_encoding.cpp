/*
 * Converts between UTF-8, ANSI code pages and Windows' UTF-16, and tests whether text is well
 * formed. The conversions pass through wide strings and share two helpers, which ask Windows for
 * the length first and then fill a string of that size. They do not report malformed input;
 * is_valid_utf8 and has_unpaired_surrogate answer that separately. No state is kept between calls.
 */
#include "startup/text_encoding.h"

#include <windows.h>

#include <algorithm>

namespace {

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::wstring wide_from(UINT code_page, std::string_view text) {
    // Windows treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    // A failed size query gives 0 and so an empty result. As the length is passed explicitly, zero
    // characters inside the text are kept and no terminator is added.
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string narrow_to(UINT code_page, std::wstring_view wide, const char* stand_in) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const DWORD flags = stand_in ? WC_NO_BEST_FIT_CHARS : 0;
    const int length =
        WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, stand_in, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), size, text.data(), length, stand_in,
                        nullptr);
    return text;
}

}  // namespace

std::wstring wide_from_utf8(std::string_view utf8) { return wide_from(CP_UTF8, utf8); }

std::wstring wide_from_ansi(std::string_view ansi, unsigned code_page) {
    return wide_from(code_page, ansi);
}

std::string utf8_from_wide(std::wstring_view wide) { return narrow_to(CP_UTF8, wide, nullptr); }

std::string ansi_from_wide(std::wstring_view wide) {
    if (GetACP() == CP_UTF8) {
        return utf8_from_wide(wide);  // it holds everything, and takes no stand-in
    }
    // No ANSI code page holds a character beyond the first 65536: one "?"
    // for it, not one for each half of its pair.
    std::wstring single;
    single.reserve(wide.size());
    for (wchar_t c : wide) {
        // The high half becomes the "?" and the low half adds nothing: D83D DE00 (U+1F600) gives a
        // single "?". A low half on its own disappears.
        if (!is_low_surrogate(c)) {
            single += is_high_surrogate(c) ? L'?' : c;
        }
    }
    return narrow_to(CP_ACP, single, "?");
}

// Strict check: each sequence is decoded and its value tested, so overlong forms, surrogates and
// values above 10FFFF fail. Empty input is valid. Lead bytes C0, C1 and F5 upwards are refused at
// once, since no valid sequence starts with them.
bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t follow = 0;
        char32_t code = 0;
        char32_t lowest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3, code = lead & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        // The remaining count includes the lead byte, hence "<=": E2 needs two more bytes, and
        // with only two left in all the sequence is cut short.
        if (bytes.size() - i <= follow) {
            return false;
        }
        for (std::size_t n = 1; n <= follow; ++n) {
            const auto next = static_cast<unsigned char>(bytes[i + n]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each following byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // E0 82 80 decodes to 0x80, below the 0x800 that needs three bytes, and is refused as
        // overlong; ED A0 80 gives the surrogate D800.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += follow + 1;
    }
    return true;
}

bool has_unpaired_surrogate(std::wstring_view wide) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (is_high_surrogate(wide[i]) && i + 1 < wide.size() && is_low_surrogate(wide[i + 1])) {
            // Steps over the low half, which the next round would otherwise take for an unpaired
            // one.
            ++i;
        } else if (is_high_surrogate(wide[i]) || is_low_surrogate(wide[i])) {
            return true;
        }
    }
    return false;
}

namespace {

// The code units of UTF-16 bytes after their mark; false without one.
bool utf16_units(std::string_view bytes, std::wstring& units) {
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) {
        return false;
    }
    units.clear();
    units.reserve(bytes.size() / 2);
    // Starts behind the two-byte mark; an odd byte at the end is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // After FF FE the bytes 41 00 give 0x0041; after FE FF it takes 00 41.
        units += static_cast<wchar_t>(little ? first | second << 8 : first << 8 | second);
    }
    return true;
}

}  // namespace

std::optional<std::string> utf8_from_utf16_bytes(std::string_view bytes) {
    std::wstring units;
    if (!utf16_units(bytes, units)) {
        return std::nullopt;
    }
    // A mark with nothing behind it gives an empty string, not nullopt.
    return utf8_from_wide(units);
}

bool could_be_text(std::string_view bytes) {
    if (bytes.find('\0') == std::string_view::npos) {
        return true;
    }
    // UTF-16 is full of zero bytes ("A" is 41 00), so these bytes still pass if they begin with a
    // mark and no whole code unit is zero.
    std::wstring units;
    return utf16_units(bytes, units) && units.find(L'\0') == std::wstring::npos;
}
