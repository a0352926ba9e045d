/*
 * Moves a cursor through a bounded list of started tracks; only remembering a new one cuts off
 * what lies ahead.
 */
#include "player/track_history.h"

void remember_track(TrackHistory& history, std::uint32_t track) {
    if (!history.started.empty()) {
        // With 5, 7, 9 and `at` 0, remembering 4 leaves 5, 4. An empty list is skipped, since
        // resizing it to 1 would invent a track 0.
        history.started.resize(history.at + 1);
    }
    history.started.push_back(track);
    if (history.started.size() > HISTORY_LENGTH) {
        history.started.pop_front();
    }
    history.at = history.started.size() - 1;
}

std::optional<std::uint32_t> step_back(TrackHistory& history, const MayStart& may_start) {
    for (std::size_t i = history.at; i > 0 && i <= history.started.size(); --i) {
        if (may_start(history.started[i - 1])) {
            history.at = i - 1;
            return history.started[history.at];
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> step_forward(TrackHistory& history, const MayStart& may_start) {
    while (history.at + 1 < history.started.size()) {
        // Moves past refused tracks too, so a fruitless walk ends at the newest.
        ++history.at;
        if (may_start(history.started[history.at])) {
            return history.started[history.at];
        }
    }
    return std::nullopt;
}
