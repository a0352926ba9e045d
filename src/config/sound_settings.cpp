#include "config/sound_settings.h"

#include <cmath>
#include <string>

#include "config/decimal_text.h"
#include "config/setting_store.h"

namespace {

bool is_off(const char* text) {
    const std::string s = text;
    return s.size() == 3 && (s[0] | 0x20) == 'o' && (s[1] | 0x20) == 'f' && (s[2] | 0x20) == 'f';
}

}  // namespace

std::optional<double> level_from_text(const char* text) {
    if (text != nullptr && is_off(text)) {
        return std::nullopt;
    }
    const auto level = text != nullptr ? decimal_from_text(text, "LUFS") : std::nullopt;
    if (!level || *level < LOWEST_LEVEL || *level > HIGHEST_LEVEL) {
        return DEFAULT_LEVEL;
    }
    return *level;
}

std::int32_t crossfade_from_text(const char* text) {
    const auto seconds = text != nullptr ? decimal_from_text(text, "") : std::nullopt;
    if (!seconds || *seconds < 0 || *seconds * 1000 > MAX_CROSSFADE_MS) {
        return 0;
    }
    return static_cast<std::int32_t>(std::lround(*seconds * 1000));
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
