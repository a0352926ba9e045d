#include "config/volume_setting.h"

#include <windows.h>

#include <string>

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "config/ini_document.h"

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
    // A file the player removed is not made again with nothing but the
    // volume: the next start creates it whole.
    SetLastError(ERROR_SUCCESS);
    IniDocument* doc = read_configuration_file(config_path);
    if (!doc) {
        if (GetLastError() == ERROR_SUCCESS) {
            SetLastError(ERROR_READ_FAULT);
        }
        return false;
    }
    const std::string text = std::to_string(volume);
    bool stored = ini_doc_put(doc, "core", "volume", text.c_str()) &&
                  write_configuration_file(doc, config_path);
    const DWORD error = GetLastError();
    ini_doc_free(doc);
    SetLastError(error);
    return stored;
}
