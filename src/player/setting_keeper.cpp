#include "player/setting_keeper.h"

#include <windows.h>

#include "config/configuration.h"
#include "config/shuffle_setting.h"
#include "config/sound_settings.h"
#include "config/volume_setting.h"
#include "startup/log.h"

SettingKeeper volume_keeper{DEFAULT_VOLUME, false, 0, false, store_volume, "Volume"};
SettingKeeper shuffle_keeper{1, false, 0, false,
                             [](std::int32_t shuffle) { return store_shuffle(shuffle != 0); },
                             "Order of play"};
SettingKeeper crossfade_keeper{0, false, 0, false, store_crossfade, "Crossfade"};

void keep_setting(SettingKeeper& keeper, std::int32_t value, std::uint64_t now_ms,
                  bool at_once) {
    if (value == keeper.stored ||
        (!at_once && keeper.tried && now_ms - keeper.tried_at < SETTING_STORE_PERIOD_MS)) {
        return;
    }
    keeper.tried = true;
    keeper.tried_at = now_ms;
    if (keeper.store(value)) {
        keeper.stored = value;
    } else if (!keeper.failure_logged) {
        keeper.failure_logged = true;
        log_note(std::string(keeper.name) + " not stored in " + config_path + ": " +
                 windows_error_text(GetLastError()));
    }
}
