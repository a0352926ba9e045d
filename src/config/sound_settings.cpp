#include "config/sound_settings.h"

#include <string>

#include "config/setting_store.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// [sign] digits [. digits], then `unit` or nothing, blanks around; in
// thousandths, in any locale. Nothing for anything else, or more than
// 9 digits before the point.
std::optional<std::int64_t> thousandths_from_text(const char* text, const char* unit) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string s = text;
    std::size_t at = 0;
    while (at < s.size() && blank(s[at])) ++at;
    const bool negative = at < s.size() && s[at] == '-';
    if (at < s.size() && (s[at] == '-' || s[at] == '+')) ++at;
    std::int64_t value = 0;
    int digits = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
        if (++digits > 9) return std::nullopt;
        value = value * 10 + (s[at] - '0');
    }
    value *= 1000;
    if (at < s.size() && s[at] == '.') {
        std::int64_t scale = 100;
        for (++at; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, ++digits) {
            value += (s[at] - '0') * scale;
            scale /= 10;
        }
    }
    if (digits == 0) return std::nullopt;
    while (at < s.size() && blank(s[at])) ++at;
    const std::string rest = s.substr(at);
    std::size_t end = rest.size();
    while (end > 0 && blank(rest[end - 1])) --end;
    if (end != 0 && rest.substr(0, end) != unit) return std::nullopt;
    return negative ? -value : value;
}

bool is_off(const char* text) {
    const std::string s = text;
    return s.size() == 3 && (s[0] | 0x20) == 'o' && (s[1] | 0x20) == 'f' && (s[2] | 0x20) == 'f';
}

}  // namespace

std::optional<double> level_from_text(const char* text) {
    if (text != nullptr && is_off(text)) {
        return std::nullopt;
    }
    const auto level = thousandths_from_text(text, "LUFS");
    if (!level || *level < LOWEST_LEVEL * 1000 || *level > HIGHEST_LEVEL * 1000) {
        return DEFAULT_LEVEL;
    }
    return static_cast<double>(*level) / 1000;
}

std::int32_t crossfade_from_text(const char* text) {
    const auto crossfade = thousandths_from_text(text, "");
    if (!crossfade || *crossfade < 0 || *crossfade > MAX_CROSSFADE_MS) {
        return 0;
    }
    return static_cast<std::int32_t>(*crossfade);
}

std::string crossfade_text(std::int32_t milliseconds) {
    std::string text = std::to_string(milliseconds / 1000);
    if (const std::int32_t part = milliseconds % 1000; part != 0) {
        std::string decimals = std::to_string(1000 + part).substr(1);
        while (decimals.back() == '0') decimals.pop_back();
        text += "." + decimals;
    }
    return text;
}

bool store_crossfade(std::int32_t milliseconds) {
    return store_core_setting("crossfade", crossfade_text(milliseconds));
}
