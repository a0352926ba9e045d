// The order in which the playlist's tracks play, shuffled or the scan's,
// walked forwards and made anew at each wrap, and the rules by which a
// track's tag and the game's flow state decide what may start and what is
// cut.
//
//   shuffle_order();                                  // once, at audio start-up
//   if (auto track = next_allowed_position(flow)) ... // index into playlist.tracks
//   if (current_track_must_stop(flow)) ...            // on every poll
//   set_shuffled(false);                              // the player's choice: the scan's order
//   pick_in_order(track, flow);                       // the player picked a track
//   note_current_track(track);                        // Previous gave one from the history
//
// Every order is walked whole, its first entry included, so each allowed
// track plays once before any plays again; shuffled, a track the flow state
// passes over (a race's track in the menus) stays unplayed for later in the
// round, not used up; a request that starts nothing moves nothing; and no
// track is given twice in a row while another one is allowed. Not
// thread-safe: callers serialise every call (the player's transport lock).
//
// "The current track" is the one given last, by the order, a pick or the
// player's history: the one the cut looks at.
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

// Before the first request: no track of the order has been given yet.
constexpr std::uint32_t NO_POSITION = UINT32_MAX;
// No track given yet.
constexpr std::uint32_t NO_TRACK = UINT32_MAX;

// Track indices into playlist.tracks, each once after a shuffle; empty when
// there are no tracks.
extern std::vector<std::uint32_t> order;
// Index into `order` of the current track; NO_POSITION until the first
// request gives one.
extern std::uint32_t position;
// The current track, or NO_TRACK.
extern std::uint32_t last_given;
// Whether orders are shuffled, as by default, or the scan's order.
extern bool shuffled;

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

// A new uniformly random `order`, or the scan's order when not `shuffled`;
// `position` is left alone. Nothing changes when there are no tracks.
void shuffle_order();

// Whether `track` may start in `flow`: the flow state starts tracks, and the
// track does not carry the tag it excludes.
bool may_start_in(std::uint32_t track, FlowState flow);

// Shuffled, or the scan's order, from the next track on: the order is made
// anew. In the scan's order the walk goes on after the current track;
// shuffled, a fresh order begins.
void set_shuffled(bool shuffle);

// The player picked `track`, whatever its tag: it becomes the current track,
// and is not cut while the flow state stays `flow`. The order goes on after
// it: shuffled, with the rest of this order, which no longer holds it; in
// the scan's order, with the tracks after it.
void pick_in_order(std::uint32_t track, FlowState flow);

// A track of the player's history became the current one; the order stays
// where it was.
void note_current_track(std::uint32_t track);

// Advances `position` to the next track that may start in `flow` and gives its
// index. Gives nothing, and leaves the order as it was, when `flow` starts
// no track or every track carries the tag it excludes. The track given last
// is passed over for now (it plays later in the order) unless it is the only
// one allowed.
std::optional<std::uint32_t> next_allowed_position(FlowState flow);

// Whether the current track carries the tag that `flow` cuts; false before
// the first request, and for a picked track while the flow state is still
// the one it was picked in.
bool current_track_must_stop(FlowState flow);
