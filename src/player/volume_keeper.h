// Keeps the slider's volume in the configuration file, from the player
// thread's poll: the render thread that moves the slider never waits for the
// disk, and a drag writes the file at most once every VOLUME_STORE_PERIOD_MS.
//
//   keep_volume(volume_keeper, player.volume.load(), GetTickCount64());  // each poll
#pragma once

#include <cstdint>

constexpr std::uint64_t VOLUME_STORE_PERIOD_MS = 3000;

struct VolumeKeeper {
    std::int32_t stored = 25;     // the file's volume: what it gave at start, or was last tried
    bool tried = false;           // whether a store has been tried yet
    std::uint64_t tried_at = 0;   // when, in milliseconds
    bool failure_logged = false;  // a file that cannot be written is named once
    bool (*store)(std::int32_t) = nullptr;  // store_volume, or a test's stand-in
};

extern VolumeKeeper volume_keeper;

// Stores `volume` when it differs from the one stored last and the last try
// is long enough ago. Each value is tried once: a read-only file is not
// tried again until the slider moves, and the log names the first failure.
void keep_volume(VolumeKeeper& keeper, std::int32_t volume, std::uint64_t now_ms);
