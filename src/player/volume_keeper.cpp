/*
 * Stores a changed volume through the keeper's callback, with the same shortest wait after a
 * success as after a failure.
 */
#include "player/volume_keeper.h"

#include <windows.h>

#include "config/configuration.h"
#include "config/volume_setting.h"
#include "startup/log.h"

VolumeKeeper volume_keeper{DEFAULT_VOLUME, false, 0, false, store_volume};

void keep_volume(VolumeKeeper& keeper, std::int32_t volume, std::uint64_t now_ms, bool at_once) {
    if (volume == keeper.stored ||
        (!at_once && keeper.tried && now_ms - keeper.tried_at < VOLUME_STORE_PERIOD_MS)) {
        return;
    }
    // Noted before the outcome is known: a failure at 10000 ms is not tried again until 13000,
    // unless `at_once`.
    keeper.tried = true;
    keeper.tried_at = now_ms;
    if (keeper.store(volume)) {
        keeper.stored = volume;
    } else if (!keeper.failure_logged) {
        keeper.failure_logged = true;
        log_note("Volume not stored in " + config_path + ": " + windows_error_text(GetLastError()));
    }
}
