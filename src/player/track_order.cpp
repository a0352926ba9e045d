#include "player/track_order.h"

#include <windows.h>

#include "config/playlist.h"

std::vector<std::uint32_t> order;
std::uint32_t position = NO_POSITION;
std::uint32_t last_given = NO_TRACK;
ShuffleRandom shuffle_random;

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

std::optional<std::uint32_t> next_allowed_position(FlowState flow) {
    const FlowRule rule = flow_rule(flow);
    if (order.empty() || !rule.starts || !any_track_may_start(rule)) {
        return std::nullopt;
    }
    // Ends within the rest of this order and one fresh order, which holds
    // every track.
    do {
        advance_position();
    } while (!may_start(order[position], rule));
    if (order[position] == last_given) {
        pass_over_last_given(rule);
    }
    last_given = order[position];
    return last_given;
}

bool current_track_must_stop(FlowState flow) {
    if (order.empty() || position >= order.size()) {
        return false;
    }
    return has_tag(order[position], flow_rule(flow).cut_tag);
}
