// Keeps the settings that the player changes in the control window in the
// configuration file, from the player thread's poll: the volume and the order
// of play. The render thread never waits for the disk, and a drag of the
// slider writes the file at most once every SETTING_STORE_PERIOD_MS.
//
//   keep_setting(volume_keeper, player.volume.load(), GetTickCount64());  // each poll
//   keep_setting(shuffle_keeper, player.shuffle.load(), now, true);  // the game's window is going
#pragma once

#include <cstdint>

constexpr std::uint64_t SETTING_STORE_PERIOD_MS = 3000;
// A store that keeps failing is tried less and less often, down to once in
// this long.
constexpr std::uint64_t LONGEST_STORE_PERIOD_MS = 5 * 60 * 1000;

struct SettingKeeper {
    std::int32_t stored = 25;     // what the file holds: what it gave at start, or was last stored
    bool tried = false;           // whether a store has been tried yet
    std::uint64_t tried_at = 0;   // when, in milliseconds
    bool failure_logged = false;  // a file that cannot be written is named once
    bool (*store)(std::int32_t) = nullptr;  // store_volume, or a test's stand-in
    const char* name = "Setting";           // what the log calls it
    const char* key = "";                   // its key in "core"; its value is the number
    std::uint32_t failures = 0;             // stores that failed since the last that worked
    bool backing_off_logged = false;        // and that it is tried less often, once
};

// The volume, 0 to 100.
extern SettingKeeper volume_keeper;
// 1 shuffled, 0 the scan's order.
extern SettingKeeper shuffle_keeper;

// Stores `value` when it differs from the one stored and the last try is
// long enough ago, or `at_once`. A store that fails (a read-only file, an
// editor or a sync client holding it) is tried again a period later, then
// after twice as long each time, up to LONGEST_STORE_PERIOD_MS; the log
// names the first failure, and says once that it tries less often.
void keep_setting(SettingKeeper& keeper, std::int32_t value, std::uint64_t now_ms,
                  bool at_once = false);
