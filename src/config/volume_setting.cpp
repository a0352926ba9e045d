#include "config/volume_setting.h"

#include <string>

#include "config/setting_store.h"

std::int32_t volume_from_text(const char* text) {
    if (!text || !*text) {
        return DEFAULT_VOLUME;
    }
    std::int32_t volume = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') {
            return DEFAULT_VOLUME;
        }
        volume = volume * 10 + (*c - '0');
        if (volume > 100) {
            return DEFAULT_VOLUME;
        }
    }
    return volume;
}

bool store_volume(std::int32_t volume) {
    return store_core_setting("volume", std::to_string(volume));
}
