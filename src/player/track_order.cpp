#include "player/track_order.h"

#include <windows.h>

#include <algorithm>
#include <numeric>

#include "config/playlist.h"

std::vector<std::uint32_t> order;
std::uint32_t position = NO_POSITION;
std::uint32_t last_given = NO_TRACK;
bool shuffled = true;
ShuffleRandom shuffle_random;

// The flow state a picked current track is not cut in; none otherwise.
static std::optional<FlowState> picked_in;

FlowRule flow_rule(FlowState flow) {
    switch (flow) {
        case NO_FLOW_STATE: return {true, "", ""};
        case 1: return {true, "IG", "IG"};
        case 2: return {false, "", "FE"};
        case 3: return {true, "IG", "IG"};
        case 4: return {true, "FE", ""};
        case 5: return {true, "FE", ""};
        case 6: return {true, "FE", "FE"};
        default: return {false, "", ""};
    }
}

static bool has_tag(std::uint32_t track, const char* tag) {
    return *tag != '\0' && playlist.tracks[track].tag == tag;
}

static std::uint32_t random_seed() {
    try {
        std::random_device device;
        return device();
    } catch (...) {
        // No random device: the clock still differs from one start to the next.
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<std::uint32_t>(now.QuadPart ^ (now.QuadPart >> 32) ^ GetTickCount());
    }
}

void shuffle_order() {
    const auto count = static_cast<std::uint32_t>(playlist.tracks.size());
    if (count == 0) {
        return;
    }
    if (!shuffled) {
        order.resize(count);
        std::iota(order.begin(), order.end(), 0u);
        return;
    }
    if (!shuffle_random.ready) {
        shuffle_random.engine.seed(random_seed());
        shuffle_random.ready = true;
    }
    // Fitted at the first shuffle; refitted only if the track list changed,
    // which it does not after the scan.
    if (shuffle_random.distribution.b() != count - 1) {
        shuffle_random.distribution = std::uniform_int_distribution<std::uint32_t>(0, count - 1);
    }
    // Draw again until an unused index comes up; a table of the indices drawn
    // so far answers in one step what a count over the order would.
    order.clear();
    order.reserve(count);
    std::vector<std::uint8_t> drawn(count, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value = shuffle_random.distribution(shuffle_random.engine);
        while (drawn[value]) {
            value = shuffle_random.distribution(shuffle_random.engine);
        }
        drawn[value] = 1;
        order.push_back(value);
    }
}

static bool may_start(std::uint32_t track, const FlowRule& rule) {
    return !has_tag(track, rule.start_excluded);
}

bool may_start_in(std::uint32_t track, FlowState flow) {
    const FlowRule rule = flow_rule(flow);
    return rule.starts && may_start(track, rule);
}

static bool any_track_may_start(const FlowRule& rule) {
    for (std::uint32_t track = 0; track < playlist.tracks.size(); ++track) {
        if (may_start(track, rule)) {
            return true;
        }
    }
    return false;
}

// From NO_POSITION the first step lands on the order's first entry.
static void advance_position() {
    ++position;
    if (position > order.size() - 1) {
        shuffle_order();
        position = 0;
    }
}

// The walk stopped on the track given last, which only a reshuffle can do:
// every allowed track of the fresh order lies after it. It changes places
// with one of them, chosen at random, and so still plays in this order.
static void pass_over_last_given(const FlowRule& rule) {
    std::vector<std::uint32_t> later;
    for (auto at = position + 1; at < order.size(); ++at) {
        if (may_start(order[at], rule)) {
            later.push_back(at);
        }
    }
    if (later.empty()) {
        return;  // the only track allowed
    }
    std::uniform_int_distribution<std::size_t> pick(0, later.size() - 1);
    std::swap(order[position], order[later[pick(shuffle_random.engine)]]);
}

// Shuffled, a round gives every track that may play once: the next one the
// flow state allows comes to the next place, and the tracks it passes over
// stay ahead, still to play in this round. When none of those it allows
// is left, a fresh round begins.
static void take_next_allowed(const FlowRule& rule) {
    advance_position();
    for (;;) {
        for (auto at = position; at < order.size(); ++at) {
            if (may_start(order[at], rule)) {
                std::rotate(order.begin() + position, order.begin() + at,
                            order.begin() + at + 1);
                return;
            }
        }
        shuffle_order();  // holds every track, so the next turn finds one
        position = 0;
    }
}

std::optional<std::uint32_t> next_allowed_position(FlowState flow) {
    const FlowRule rule = flow_rule(flow);
    if (order.empty() || !rule.starts || !any_track_may_start(rule)) {
        return std::nullopt;
    }
    if (shuffled) {
        take_next_allowed(rule);
    } else {
        // The folder's order: the tracks passed over keep their places.
        do {
            advance_position();
        } while (!may_start(order[position], rule));
    }
    if (order[position] == last_given) {
        pass_over_last_given(rule);
    }
    note_current_track(order[position]);
    return last_given;
}

void set_shuffled(bool shuffle) {
    if (shuffle == shuffled) {
        return;
    }
    shuffled = shuffle;
    if (order.empty()) {
        return;  // no order yet: the first one follows the choice
    }
    shuffle_order();
    // In the scan's order a track's index is its place.
    position = !shuffled && last_given != NO_TRACK ? last_given : NO_POSITION;
}

void pick_in_order(std::uint32_t track, FlowState flow) {
    const auto found = std::find(order.begin(), order.end(), track);
    if (found == order.end()) {
        return;
    }
    const auto at = static_cast<std::uint32_t>(found - order.begin());
    if (!shuffled) {
        position = at;
    } else if (at != position) {
        // Moved to the current place, the rest of the order after it as it was.
        order.erase(found);
        position = position == NO_POSITION ? 0 : at > position ? position + 1 : position;
        order.insert(order.begin() + position, track);
    }
    note_current_track(track);
    picked_in = flow;
}

void note_current_track(std::uint32_t track) {
    last_given = track;
    picked_in.reset();
}

bool current_track_must_stop(FlowState flow) {
    if (last_given == NO_TRACK || last_given >= playlist.tracks.size()) {
        return false;
    }
    if (picked_in) {
        if (*picked_in == flow) {
            return false;
        }
        picked_in.reset();  // the game moved on: its rules hold again
    }
    return has_tag(last_given, flow_rule(flow).cut_tag);
}
