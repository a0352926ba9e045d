// The shuffled order in which the playlist's tracks play, walked forwards and
// reshuffled at each wrap, and the rules by which a track's tag and the
// game's flow state decide what may start and what is cut.
//
//   shuffle_order();                                  // once, at audio start-up
//   if (auto track = next_allowed_position(flow)) ... // index into playlist.tracks
//   if (current_track_must_stop(flow)) ...            // on every poll
//
// Not thread-safe: callers serialise every call (the player's transport lock).
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

// The game's flow-state byte (0 to 255), or NO_FLOW_STATE where the host has
// none: then every track may start and none is cut.
using FlowState = std::int32_t;
constexpr FlowState NO_FLOW_STATE = -1;

// What a flow state allows. An empty tag excludes nothing.
struct FlowRule {
    bool starts;                 // whether any track may start
    const char* start_excluded;  // tag that may not start
    const char* cut_tag;         // tag whose playing track is cut
};
FlowRule flow_rule(FlowState flow);

// Track indices into playlist.tracks, each once after a shuffle; empty when
// there are no tracks.
extern std::vector<std::uint32_t> order;
// Index into `order` of the current track.
extern std::uint32_t position;

// The one random source of the process. `ready` turns true at the first
// shuffle that finds tracks, which seeds the engine from the platform's
// random device; that shuffle also fits the distribution's range to the
// track count. A test may seed the engine and set `ready` itself.
struct ShuffleRandom {
    bool ready = false;
    std::mt19937 engine;
    std::uniform_int_distribution<std::uint32_t> distribution;
};
extern ShuffleRandom shuffle_random;

// A new uniformly random `order`; `position` is left alone. Nothing changes
// when there are no tracks.
void shuffle_order();

// Advances `position` to the next track that may start in `flow` and gives its
// index, or nothing. When every track carries the excluded tag it stops after
// one full pass over a fresh order and gives nothing.
std::optional<std::uint32_t> next_allowed_position(FlowState flow);

// Whether the track at `position` carries the tag that `flow` cuts; false
// with an empty order.
bool current_track_must_stop(FlowState flow);
