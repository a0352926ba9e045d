// The loudness of the player's tracks, found on a thread of its own below
// the game's priority, so that a track's gain is known before it is heard:
// its loudness tags first (loudness.h); what they lack is measured over the
// whole file, decoded as it plays, and kept in the store (loudness_store.h)
// so that a file is measured once.
//
//   start_loudness_worker(store_file, 44100, wake_player);   // once the output is open
//   want_loudness(path, false);    // the track that plays next, while the current one plays
//   want_loudness(path, true);     // a track about to start (a Skip's, a pick's): before all else
//   if (const auto level = known_loudness(path)) {
//       double db = level_gain_db(target, level->tags, level->measured);
//   }
//   TrackLevel partial = loudness_so_far(path);   // a start that cannot wait longer
//
// One track is looked at at a time. A track wanted at once stops the
// measurement of any other (that one is measured again when it is wanted
// again). Paths are UTF-8. Safe to call from any thread; the calls never
// wait for a file.
#pragma once

#include <optional>
#include <string>

#include "player/loudness.h"

// What is known of a track's loudness. A file that cannot be opened is known
// as nothing (it plays as it is, if it plays at all).
struct TrackLevel {
    TrackLoudnessTags tags;
    std::optional<Loudness> measured;
};

// Starts the thread, with the measurements of `store_file` (none kept when it
// is empty), decoding at `rate` (the output's). `found` is called on the
// worker's thread each time a track's loudness becomes known. Later calls do
// nothing.
void start_loudness_worker(const std::string& store_file, int rate, void (*found)());

void want_loudness(const std::string& path, bool at_once);

std::optional<TrackLevel> known_loudness(const std::string& path);

// The tags, and what the measurement under way of `path` has measured so far
// (nothing when none is under way).
TrackLevel loudness_so_far(const std::string& path);
