#include "player/tag_text.h"

#include <algorithm>
#include <string_view>

#include "startup/text_encoding.h"

namespace {

// Room for MAX_TAG_CHARACTERS characters of up to four bytes with blanks
// between them, twice over: what lies beyond is never shown, and never
// converted.
constexpr std::size_t MAX_TAG_BYTES = MAX_TAG_CHARACTERS * 8;

std::wstring widen(const std::string& tag) {
    std::size_t size = std::min(tag.size(), MAX_TAG_BYTES);
    // Not into a UTF-8 sequence: a cut one would make the whole tag invalid.
    while (size > 0 && size < tag.size() && (tag[size] & 0xC0) == 0x80) {
        --size;
    }
    const std::string_view kept(tag.data(), size);
    return is_valid_utf8(kept) ? wide_from_utf8(kept) : wide_from_ansi(kept);
}

bool is_blank_or_control(wchar_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Zero-width and direction marks and overrides: they could hide or reorder
// what the player reads.
bool is_format_character(wchar_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::wstring cleaned(const std::wstring& wide) {
    std::wstring text;
    std::size_t characters = 0;
    bool blank_pending = false;
    for (std::size_t i = 0; i < wide.size() && characters < MAX_TAG_CHARACTERS; ++i) {
        const wchar_t c = wide[i];
        if (is_blank_or_control(c)) {
            blank_pending = !text.empty();
            continue;
        }
        if (is_format_character(c) || is_low_surrogate(c)) {
            continue;  // a low surrogate alone is half of nothing
        }
        const bool pair = is_high_surrogate(c);
        if (pair && (i + 1 == wide.size() || !is_low_surrogate(wide[i + 1]))) {
            continue;
        }
        if (blank_pending) {
            text += L' ';
            blank_pending = false;
            if (++characters == MAX_TAG_CHARACTERS) break;
        }
        text += c;
        if (pair) text += wide[++i];
        ++characters;
    }
    while (!text.empty() && text.back() == L' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string tag_text(const std::string& tag) { return utf8_from_wide(cleaned(widen(tag))); }
