#include "config/setting_store.h"

#include <windows.h>

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "config/ini_document.h"

bool store_core_setting(const char* key, const std::string& value) {
    // A file the player removed is not made again with nothing but the
    // setting: the next start creates it whole.
    SetLastError(ERROR_SUCCESS);
    IniDocument* doc = read_configuration_file(config_path);
    if (!doc) {
        if (GetLastError() == ERROR_SUCCESS) {
            SetLastError(ERROR_READ_FAULT);
        }
        return false;
    }
    bool stored = ini_doc_put(doc, "core", key, value.c_str()) &&
                  write_configuration_file(doc, config_path);
    const DWORD error = GetLastError();
    ini_doc_free(doc);
    SetLastError(error);
    return stored;
}
