/*
 * Writes a changed setting through its keeper's store callback, spacing the tries by time and by
 * the run of failures. Each keeper carries its own state between calls, so volume and shuffle wait
 * and log separately. A value held back is not queued, so the caller must keep polling.
 */
#include "player/setting_keeper.h"

#include <windows.h>

#include <algorithm>

#include "config/configuration.h"
#include "config/shuffle_setting.h"
#include "config/volume_setting.h"
#include "startup/log.h"

SettingKeeper volume_keeper{DEFAULT_VOLUME, false, 0, false, store_volume, "Volume", "volume"};
SettingKeeper shuffle_keeper{1, false, 0, false,
                             [](std::int32_t shuffle) { return store_shuffle(shuffle != 0); },
                             "Order of play", "shuffle"};

namespace {

// How long after the last try the next one is due.
std::uint64_t wait_after(const SettingKeeper& keeper) {
    // No failure and one failure both wait 3000 ms, two wait 6000, seven 192000; eight would give
    // 384000 and are held to 300000. The limit of 20 keeps the shift from overflowing.
    const std::uint32_t doublings = std::min<std::uint32_t>(keeper.failures, 20);
    return std::min(SETTING_STORE_PERIOD_MS << (doublings > 0 ? doublings - 1 : 0),
                    LONGEST_STORE_PERIOD_MS);
}

}  // namespace

void keep_setting(SettingKeeper& keeper, std::int32_t value, std::uint64_t now_ms,
                  bool at_once) {
    if (value == keeper.stored ||
        (!at_once && keeper.tried && now_ms - keeper.tried_at < wait_after(keeper))) {
        return;
    }
    keeper.tried = true;
    keeper.tried_at = now_ms;
    if (keeper.store(value)) {
        keeper.stored = value;
        keeper.failures = 0;
        return;
    }
    // Read before the log text is built, as later calls may overwrite the thread's last error.
    const DWORD error = GetLastError();
    ++keeper.failures;
    if (!keeper.failure_logged) {
        keeper.failure_logged = true;
        log_note(std::string(keeper.name) + " not stored in " + config_path + ": " +
                 windows_error_text(error));
    } else if (keeper.failures == 2 && !keeper.backing_off_logged) {
        keeper.backing_off_logged = true;
        log_note(std::string(keeper.name) + ": the store failed again; it is tried less and "
                 "less often, at least once every " +
                 std::to_string(LONGEST_STORE_PERIOD_MS / 60000) + " minutes");
    }
}
