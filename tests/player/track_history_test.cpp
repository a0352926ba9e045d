/*
 * Builds histories with remember_track, then walks them with step_back and step_forward under a
 * rule that says which tracks may start. The history is a list, oldest first, with a position in
 * it that the steps move. A step that finds no track gives nullopt and leaves the position alone.
 * Remembering a track cuts off what lies ahead of the position before adding the new one at the
 * end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>

#include "player/track_history.h"

namespace {

const MayStart ANY = [](std::uint32_t) { return true; };

// The last track given is the current one, so the first step back gives the one before it.
TrackHistory started(std::initializer_list<std::uint32_t> tracks) {
    TrackHistory history;
    for (const std::uint32_t track : tracks) {
        remember_track(history, track);
    }
    return history;
}

// Back twice, forward twice, then the order's next: a walk through five
// tracks started as 10, 11, 12.
TEST(TrackHistory, BackThenForwardWalksTheTracksStartedBeforeTheOrderGoesOn) {
    TrackHistory history = started({10, 11, 12});
    EXPECT_EQ(step_back(history, ANY), 11u);
    EXPECT_EQ(step_back(history, ANY), 10u);
    EXPECT_EQ(step_back(history, ANY), std::nullopt);  // nothing older: no change
    EXPECT_EQ(step_forward(history, ANY), 11u);
    EXPECT_EQ(step_forward(history, ANY), 12u);
    EXPECT_EQ(step_forward(history, ANY), std::nullopt);  // the order's turn
    // The position is at the end again, so nothing is cut off and 13 becomes current, with 12
    // behind it.
    remember_track(history, 13);
    EXPECT_EQ(step_back(history, ANY), 12u);
    EXPECT_EQ(history.started, (std::deque<std::uint32_t>{10, 11, 12, 13}));
}

TEST(TrackHistory, ATrackStartedAfterStepsBackForgetsTheWayAhead) {
    TrackHistory history = started({10, 11, 12});
    step_back(history, ANY);
    step_back(history, ANY);
    // Two steps back made 10 current, so 11 and 12 are dropped before 20 is added.
    remember_track(history, 20);  // picked
    EXPECT_EQ(history.started, (std::deque<std::uint32_t>{10, 20}));
    EXPECT_EQ(step_forward(history, ANY), std::nullopt);
    EXPECT_EQ(step_back(history, ANY), 10u);
}

// Tracks whose tag may not start now are passed over both ways.
TEST(TrackHistory, StepsPassOverTracksThatMayNotStartNow) {
    TrackHistory history = started({1, 2, 3, 4, 5});
    const std::set<std::uint32_t> race_only = {2, 4};
    const MayStart in_the_menus = [&](std::uint32_t track) { return !race_only.count(track); };
    // From 5 the step skips 4 and lands on 3; the next skips 2 and lands on 1.
    EXPECT_EQ(step_back(history, in_the_menus), 3u);
    EXPECT_EQ(step_back(history, in_the_menus), 1u);
    EXPECT_EQ(step_forward(history, in_the_menus), 3u);
    EXPECT_EQ(step_forward(history, in_the_menus), 5u);
    // Nothing older may start: Previous leaves the current track.
    TrackHistory only_race = started({2, 4, 5});
    EXPECT_EQ(step_back(only_race, in_the_menus), std::nullopt);
    // A position, not a track number: index 2 still holds track 5.
    EXPECT_EQ(only_race.at, 2u);
}

TEST(TrackHistory, KeepsTheNewestTracksAndStepsBackThroughAllOfThem) {
    TrackHistory history;
    // Thirty more than fit, so tracks 0 to 29 fall off the front and 30 is the oldest left.
    for (std::uint32_t track = 0; track < HISTORY_LENGTH + 30; ++track) {
        remember_track(history, track);
    }
    ASSERT_EQ(history.started.size(), HISTORY_LENGTH);
    std::uint32_t steps = 0;
    std::optional<std::uint32_t> oldest;
    // The loop ends on nullopt, not on a track numbered 0. The newest track is already current,
    // hence one step fewer than the length.
    while (const auto track = step_back(history, ANY)) {
        oldest = track;
        ++steps;
    }
    EXPECT_EQ(steps, HISTORY_LENGTH - 1);
    EXPECT_EQ(oldest, 30u);
    EXPECT_GE(HISTORY_LENGTH, 50u);
}

// With no current track, both ways have to give nullopt without reading the empty list.
TEST(TrackHistory, AnEmptyHistoryStepsNowhere) {
    TrackHistory history;
    EXPECT_EQ(step_back(history, ANY), std::nullopt);
    EXPECT_EQ(step_forward(history, ANY), std::nullopt);
}

}  // namespace
