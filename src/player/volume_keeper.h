// Keeps the slider's volume in the configuration file, from the player
// thread's poll: the render thread that moves the slider never waits for the
// disk, and a drag writes the file at most once every VOLUME_STORE_PERIOD_MS.
//
//   keep_volume(volume_keeper, player.volume.load(), GetTickCount64());  // each poll
//   keep_volume(volume_keeper, volume, now, true);   // the game's window is going
#pragma once

#include <cstdint>

constexpr std::uint64_t VOLUME_STORE_PERIOD_MS = 3000;

struct VolumeKeeper {
    std::int32_t stored = 25;     // what the file holds: what it gave at start, or was last stored
    bool tried = false;           // whether a store has been tried yet
    std::uint64_t tried_at = 0;   // when, in milliseconds
    bool failure_logged = false;  // a file that cannot be written is named once
    bool (*store)(std::int32_t) = nullptr;  // store_volume, or a test's stand-in
};

extern VolumeKeeper volume_keeper;

// Stores `volume` when it differs from the one stored and the last try is
// long enough ago, or `at_once`. A store that fails (a read-only file, an
// editor or a sync client holding it) is tried again a period later; the
// log names the first failure.
void keep_volume(VolumeKeeper& keeper, std::int32_t volume, std::uint64_t now_ms,
                 bool at_once = false);
