#include "player/track_order.h"

#include <windows.h>

#include "config/playlist.h"

std::vector<std::uint32_t> order;
std::uint32_t position = 0;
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

static void advance_position() {
    ++position;
    const auto last = static_cast<std::uint32_t>(order.size() - 1);  // wraps when empty
    if (position > last) {
        shuffle_order();
        position = 0;
    }
}

std::optional<std::uint32_t> next_allowed_position(FlowState flow) {
    advance_position();
    if (order.empty()) {
        return std::nullopt;
    }
    const FlowRule rule = flow_rule(flow);
    if (!rule.starts) {
        return std::nullopt;
    }
    // Position 0 is always the start of a fresh order. When every track is
    // excluded, give up at the end of one.
    bool fresh_order = position == 0;
    while (has_tag(order[position], rule.start_excluded)) {
        if (fresh_order && position + 1 == order.size()) {
            return std::nullopt;
        }
        advance_position();
        fresh_order = fresh_order || position == 0;
    }
    return order[position];
}

bool current_track_must_stop(FlowState flow) {
    if (order.empty() || position >= order.size()) {
        return false;
    }
    return has_tag(order[position], flow_rule(flow).cut_tag);
}
