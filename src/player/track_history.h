// The tracks the player started, oldest first, and the one it stands at:
// Previous steps back through them, and after a step back the next track
// (Skip, or the end of a track) steps forward through them again before the
// track order gives a new one.
//
//   remember_track(history, track);                  // a track from the order, or picked
//   if (auto track = step_back(history, may_start)) ...     // Previous
//   if (auto track = step_forward(history, may_start)) ...  // else: the order's next
//
// Not thread-safe: the player thread alone uses it (under its transport lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

// Tracks remembered at most; the oldest go first.
constexpr std::size_t HISTORY_LENGTH = 100;

struct TrackHistory {
    std::deque<std::uint32_t> started;  // indices into the playlist, oldest first
    std::size_t at = 0;                 // index into `started` of the current track
};

// Whether a track may start now (the game's flow state and the track's tag).
using MayStart = std::function<bool(std::uint32_t track)>;

// `track` starts as the newest: what lay ahead of the current track after
// steps back is forgotten, as a new way forward is taken.
void remember_track(TrackHistory& history, std::uint32_t track);

// The nearest track before the current one that may start, which becomes the
// current one; nothing, and no change, when there is none.
std::optional<std::uint32_t> step_back(TrackHistory& history, const MayStart& may_start);

// The nearest track after the current one that may start, which becomes the
// current one. Nothing when none lies ahead: the order gives the next track
// then, and `at` stands at the newest.
std::optional<std::uint32_t> step_forward(TrackHistory& history, const MayStart& may_start);
