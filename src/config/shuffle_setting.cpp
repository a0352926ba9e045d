#include "config/shuffle_setting.h"

#include <cstring>

#include "config/setting_store.h"

bool shuffle_from_text(const char* text) { return !text || std::strcmp(text, "0") != 0; }

bool store_shuffle(bool shuffle) { return store_core_setting("shuffle", shuffle ? "1" : "0"); }
