#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/playlist.h"
#include "player/track_order.h"

namespace {

// A playlist of tracks with these tags, a fresh order state and a fixed seed.
struct TrackOrderTest : ::testing::Test {
    void use_tracks(const std::vector<std::string>& tags, std::uint32_t seed = 5489) {
        playlist.tracks.clear();
        for (std::size_t i = 0; i < tags.size(); ++i) {
            playlist.tracks.push_back({"Music\\t" + std::to_string(i) + ".mp3", tags[i]});
        }
        order.clear();
        position = NO_POSITION;
        note_current_track(NO_TRACK);
        shuffled = true;
        shuffle_random = {};
        shuffle_random.engine.seed(seed);
        shuffle_random.ready = true;
    }
    std::vector<std::string> tags_of_order() const {
        std::vector<std::string> tags;
        for (auto index : order) {
            tags.push_back(playlist.tracks[index].tag);
        }
        return tags;
    }
};

bool is_permutation_of_all(const std::vector<std::uint32_t>& values, std::size_t count) {
    std::vector<std::uint32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint32_t> all(count);
    std::iota(all.begin(), all.end(), 0u);
    return sorted == all;
}

TEST(FlowRule, SaysWhatMayStartAndWhatIsCutInEveryFlowState) {
    struct Row {
        FlowState flow;
        bool starts;
        std::string start_excluded;
        std::string cut_tag;
    };
    const Row rows[] = {
        {0, false, "", ""},      {1, true, "IG", "IG"},  {2, false, "", "FE"},
        {3, true, "IG", "IG"},   {4, true, "FE", ""},    {5, true, "FE", ""},
        {6, true, "FE", "FE"},   {7, false, "", ""},     {255, false, "", ""},
        {NO_FLOW_STATE, true, "", ""},
    };
    for (const Row& row : rows) {
        const FlowRule rule = flow_rule(row.flow);
        EXPECT_EQ(rule.starts, row.starts) << "flow " << row.flow;
        if (row.starts) {
            EXPECT_EQ(rule.start_excluded, row.start_excluded) << "flow " << row.flow;
        }
        EXPECT_EQ(rule.cut_tag, row.cut_tag) << "flow " << row.flow;
    }
}

TEST_F(TrackOrderTest, ShuffleGivesEveryIndexOnceAndLeavesThePositionAlone) {
    use_tracks(std::vector<std::string>(50, "ALL"));
    position = 7;
    shuffle_order();
    EXPECT_TRUE(is_permutation_of_all(order, 50));
    EXPECT_EQ(position, 7u);
}

// The draw-again method with its count over the whole order, as a reference:
// the table of drawn indices must give the very same orders.
TEST_F(TrackOrderTest, GivesTheSameOrdersAsDrawingAgainWithACountOverTheOrder) {
    for (std::size_t count : {1u, 2u, 3u, 17u, 300u}) {
        use_tracks(std::vector<std::string>(count, "ALL"), 1234 + count);
        std::mt19937 engine(1234 + count);
        std::uniform_int_distribution<std::uint32_t> distribution(0, count - 1);
        for (int round = 0; round < 3; ++round) {
            std::vector<std::uint32_t> expected;
            for (std::size_t i = 0; i < count; ++i) {
                std::uint32_t value = distribution(engine);
                while (std::count(expected.begin(), expected.end(), value) != 0) {
                    value = distribution(engine);
                }
                expected.push_back(value);
            }
            shuffle_order();
            EXPECT_EQ(order, expected) << count << " tracks, round " << round;
        }
    }
}

// 4 tracks have 24 orders; 48000 shuffles put about 2000 in each. A chi-square
// of 23 degrees of freedom stays below 49.7 with probability 0.999.
TEST_F(TrackOrderTest, OrdersAreUniformlyDistributed) {
    use_tracks({"ALL", "ALL", "ALL", "ALL"});
    std::map<std::vector<std::uint32_t>, int> seen;
    const int shuffles = 48000;
    for (int i = 0; i < shuffles; ++i) {
        shuffle_order();
        ++seen[order];
    }
    ASSERT_EQ(seen.size(), 24u);
    const double expected = shuffles / 24.0;
    double chi_square = 0;
    for (const auto& [permutation, times] : seen) {
        chi_square += (times - expected) * (times - expected) / expected;
    }
    EXPECT_LT(chi_square, 49.7);
    // And each track takes each place equally often.
    use_tracks(std::vector<std::string>(10, "ALL"), 99);
    std::vector<std::vector<int>> at(10, std::vector<int>(10, 0));
    for (int i = 0; i < 20000; ++i) {
        shuffle_order();
        for (std::size_t place = 0; place < 10; ++place) {
            ++at[order[place]][place];
        }
    }
    for (const auto& places : at) {
        for (int times : places) {
            EXPECT_NEAR(times, 2000, 200);
        }
    }
}

TEST_F(TrackOrderTest, NoTracksLeaveTheOrderEmptyAndGiveNothing) {
    use_tracks({});
    shuffle_order();
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(next_allowed_position(1).has_value());
    EXPECT_FALSE(next_allowed_position(NO_FLOW_STATE).has_value());
    EXPECT_EQ(position, NO_POSITION);
    EXPECT_FALSE(current_track_must_stop(2));
}

// Requests give the allowed tracks of each order in turn, the very first
// order from its first entry: so every run of as many requests as there are
// allowed tracks, counted from the first, gives each of them once. And the
// track that ended an order never starts the next one, unless it is the only
// one allowed.
TEST_F(TrackOrderTest, EachPassGivesEveryAllowedTrackOnceAndNoneTwiceInARow) {
    struct Case {
        std::vector<std::string> tags;
        FlowState flow;
    };
    const Case cases[] = {
        {{"ALL", "ALL"}, NO_FLOW_STATE},
        {{"ALL", "ALL", "ALL"}, 3},
        {std::vector<std::string>(7, "ALL"), 4},
        // The allowed ones are fewer than the tracks, and an order may begin
        // with tracks that are not allowed.
        {{"IG", "ALL", "ALL"}, 3},
        {{"FE", "IG", "ALL", "IG", "N/A"}, 1},
        {{"ALL", "FE", "FE", "FE"}, 6},  // only one allowed: it repeats
    };
    for (const Case& c : cases) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            use_tracks(c.tags, seed);
            shuffle_order();
            std::set<std::uint32_t> allowed;
            for (std::uint32_t track = 0; track < c.tags.size(); ++track) {
                if (c.tags[track] != flow_rule(c.flow).start_excluded) {
                    allowed.insert(track);
                }
            }
            std::vector<std::uint32_t> given;
            for (std::size_t i = 0; i < 30 * allowed.size(); ++i) {
                given.push_back(*next_allowed_position(c.flow));
                EXPECT_EQ(order[position], given.back());
            }
            const std::string what = ::testing::PrintToString(c.tags) + ", seed " +
                                     std::to_string(seed);
            for (std::size_t pass = 0; pass < given.size(); pass += allowed.size()) {
                const std::set<std::uint32_t> once(given.begin() + pass,
                                                   given.begin() + pass + allowed.size());
                EXPECT_EQ(once, allowed) << what << ", pass from request " << pass;
            }
            for (std::size_t i = 1; i < given.size() && allowed.size() > 1; ++i) {
                EXPECT_NE(given[i], given[i - 1]) << what << ", request " << i;
            }
        }
    }
}

// Five race tracks and five for everywhere: four played in the menus, then
// six in the race are the six not played yet, whatever the shuffle; the
// race's tracks the menus passed over were not used up.
TEST_F(TrackOrderTest, TracksTheFlowStatePassesOverStayForLaterInTheRound) {
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        use_tracks({"IG", "IG", "IG", "IG", "IG", "ALL", "ALL", "ALL", "ALL", "ALL"}, seed);
        shuffle_order();
        std::set<std::uint32_t> heard;
        for (int i = 0; i < 4; ++i) {
            heard.insert(*next_allowed_position(3));
        }
        for (int i = 0; i < 6; ++i) {
            heard.insert(*next_allowed_position(6));
        }
        ASSERT_EQ(heard.size(), 10u) << "seed " << seed;
    }
}

// With the game going back and forth between menus and races, a track is
// given a second time only once every track allowed at that moment has
// been given since the round began; then a new round begins with it.
TEST_F(TrackOrderTest, ATrackRepeatsOnlyOnceEveryTrackAllowedThenHasPlayed) {
    const std::vector<std::vector<std::string>> libraries = {
        {"IG", "IG", "IG", "IG", "IG", "ALL", "ALL", "ALL", "ALL", "ALL"},
        {"FE", "IG", "ALL", "FE", "IG", "ALL", "IG"},
        {"FE", "FE", "FE", "IG", "ALL"},
    };
    for (const auto& tags : libraries) {
        for (std::uint32_t seed = 1; seed <= 200; ++seed) {
            use_tracks(tags, seed);
            shuffle_order();
            std::mt19937 flows(seed);
            std::set<std::uint32_t> round;
            for (int request = 0; request < 200; ++request) {
                const FlowState flow = flows() % 2 ? 3 : 6;
                const std::uint32_t given = *next_allowed_position(flow);
                if (round.contains(given)) {
                    for (std::uint32_t track = 0; track < tags.size(); ++track) {
                        EXPECT_TRUE(!may_start_in(track, flow) || round.contains(track))
                            << ::testing::PrintToString(tags) << ", seed " << seed
                            << ": a repeat while track " << track << " had not played";
                    }
                    round.clear();
                }
                round.insert(given);
            }
        }
    }
}

TEST_F(TrackOrderTest, OneTrackIsGivenAtEveryRequest) {
    use_tracks({"ALL"});
    shuffle_order();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(next_allowed_position(4), 0u);
        EXPECT_EQ(position, 0u);
    }
}

// Loading (flow state 2) and the states with no rule start nothing, and a
// request that starts nothing uses up no track: the first one that may
// start is the order's first entry.
TEST_F(TrackOrderTest, FlowStatesThatStartNothingLeaveTheOrderAsItWas) {
    use_tracks({"ALL", "ALL", "ALL"});
    shuffle_order();
    const auto first = order;
    for (FlowState flow : {0, 2, 7, 200}) {
        for (int poll = 0; poll < 240; ++poll) {
            EXPECT_FALSE(next_allowed_position(flow).has_value()) << "flow " << flow;
        }
    }
    EXPECT_EQ(position, NO_POSITION);
    EXPECT_EQ(order, first);
    EXPECT_EQ(next_allowed_position(3), first[0]);
    EXPECT_FALSE(next_allowed_position(2).has_value());
    EXPECT_EQ(next_allowed_position(3), first[1]);
}

TEST_F(TrackOrderTest, ExcludedTagsNeverStartAndOnlyExactTagsExclude) {
    // Only the two-letter texts restrict; case and blanks make another tag.
    use_tracks({"FE", "IG", "ALL", "fe", "FE ", "Ig", "N/A", "F"});
    shuffle_order();
    struct Case {
        FlowState flow;
        std::string never;
    };
    for (const Case& c : {Case{1, "IG"}, Case{3, "IG"}, Case{4, "FE"}, Case{5, "FE"},
                          Case{6, "FE"}}) {
        std::map<std::string, int> started;
        for (int i = 0; i < 200; ++i) {
            ++started[playlist.tracks[*next_allowed_position(c.flow)].tag];
        }
        EXPECT_EQ(started.count(c.never), 0u) << "flow " << c.flow;
        EXPECT_EQ(started.size(), 7u) << "flow " << c.flow;
    }
    std::map<std::string, int> anywhere;
    for (int i = 0; i < 200; ++i) {
        ++anywhere[playlist.tracks[*next_allowed_position(NO_FLOW_STATE)].tag];
    }
    EXPECT_EQ(anywhere.size(), 8u);
}

TEST_F(TrackOrderTest, TheCurrentTrackIsCutByItsTagAndTheFlowState) {
    use_tracks({"FE", "IG", "ALL", "fe"});
    shuffle_order();
    struct Case {
        FlowState flow;
        std::string cut;  // empty: none
    };
    for (const Case& c : {Case{0, ""}, Case{1, "IG"}, Case{2, "FE"}, Case{3, "IG"}, Case{4, ""},
                          Case{5, ""}, Case{6, "FE"}, Case{9, ""}, Case{NO_FLOW_STATE, ""}}) {
        for (std::uint32_t track = 0; track < 4; ++track) {
            note_current_track(track);
            const std::string& tag = playlist.tracks[track].tag;
            EXPECT_EQ(current_track_must_stop(c.flow), !c.cut.empty() && tag == c.cut)
                << "flow " << c.flow << ", tag " << tag;
        }
    }
}

// The scan's order: every pass walks the tracks by index, passing over those
// the flow state may not start.
TEST_F(TrackOrderTest, InTheScansOrderEveryPassWalksTheTracksByIndex) {
    use_tracks({"ALL", "FE", "ALL", "IG", "ALL"});
    shuffled = false;
    shuffle_order();
    std::vector<std::uint32_t> given;
    for (int i = 0; i < 8; ++i) {
        given.push_back(*next_allowed_position(NO_FLOW_STATE));
    }
    EXPECT_EQ(given, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 0, 1, 2}));
    given.clear();
    for (int i = 0; i < 4; ++i) {
        given.push_back(*next_allowed_position(6));  // the race: no "FE"
    }
    EXPECT_EQ(given, (std::vector<std::uint32_t>{3, 4, 0, 2}));
}

TEST_F(TrackOrderTest, SwitchingTheOrderGoesOnAfterTheCurrentTrackOrShufflesAFreshPass) {
    use_tracks(std::vector<std::string>(6, "ALL"));
    shuffle_order();
    next_allowed_position(NO_FLOW_STATE);
    const std::uint32_t current = *next_allowed_position(NO_FLOW_STATE);
    set_shuffled(false);
    EXPECT_EQ(next_allowed_position(NO_FLOW_STATE), (current + 1) % 6);
    EXPECT_EQ(next_allowed_position(NO_FLOW_STATE), (current + 2) % 6);

    set_shuffled(true);
    std::vector<std::uint32_t> pass;
    for (int i = 0; i < 6; ++i) {
        pass.push_back(*next_allowed_position(NO_FLOW_STATE));
    }
    EXPECT_TRUE(is_permutation_of_all(pass, 6));
    EXPECT_NE(pass[0], (current + 2) % 6);  // not twice in a row
}

TEST_F(TrackOrderTest, APickedTrackPlaysNowAndNotAgainInThisPass) {
    use_tracks(std::vector<std::string>(8, "ALL"));
    shuffle_order();
    // Picked before anything played, then one still ahead, then one behind.
    pick_in_order(order[5], NO_FLOW_STATE);
    std::vector<std::uint32_t> pass{last_given};
    pass.push_back(*next_allowed_position(NO_FLOW_STATE));
    pass.push_back(*next_allowed_position(NO_FLOW_STATE));
    const std::uint32_t ahead = order[6];
    pick_in_order(ahead, NO_FLOW_STATE);
    pass.push_back(ahead);
    pick_in_order(pass[1], NO_FLOW_STATE);
    EXPECT_EQ(last_given, pass[1]);
    for (int i = 0; i < 4; ++i) {
        pass.push_back(*next_allowed_position(NO_FLOW_STATE));
    }
    EXPECT_TRUE(is_permutation_of_all(pass, 8));
    EXPECT_EQ(position, 7u);  // the pass is over

    // In the scan's order the tracks after the picked one follow it.
    use_tracks(std::vector<std::string>(8, "ALL"));
    shuffled = false;
    shuffle_order();
    next_allowed_position(NO_FLOW_STATE);
    pick_in_order(5, NO_FLOW_STATE);
    EXPECT_EQ(next_allowed_position(NO_FLOW_STATE), 6u);
    pick_in_order(2, NO_FLOW_STATE);
    EXPECT_EQ(next_allowed_position(NO_FLOW_STATE), 3u);
}

// The player asked for it: a race's track picked in the menus plays on there,
// until the game moves on.
TEST_F(TrackOrderTest, APickedTrackIsNotCutInTheFlowStateItWasPickedIn) {
    use_tracks({"IG", "FE"});
    shuffle_order();
    pick_in_order(0, 3);
    EXPECT_FALSE(current_track_must_stop(3));
    EXPECT_FALSE(current_track_must_stop(3));
    EXPECT_FALSE(current_track_must_stop(6));
    EXPECT_TRUE(current_track_must_stop(3));  // back in the menus: their rule again

    pick_in_order(1, 6);
    EXPECT_FALSE(current_track_must_stop(6));
    EXPECT_EQ(next_allowed_position(6), 0u);  // a track the order gives is cut as ever
    note_current_track(1);
    EXPECT_TRUE(current_track_must_stop(6));
}

TEST_F(TrackOrderTest, WhenEveryTrackIsExcludedARequestGivesNothingAndMovesNothing) {
    for (std::size_t count : {1u, 2u, 6u}) {
        use_tracks(std::vector<std::string>(count, "FE"));
        shuffle_order();
        const auto first = order;
        for (int request = 0; request < 3; ++request) {
            EXPECT_FALSE(next_allowed_position(6).has_value());
        }
        EXPECT_EQ(position, NO_POSITION) << count << " tracks";
        EXPECT_EQ(order, first) << count << " tracks";
        // Tracks that are allowed are found again afterwards.
        playlist.tracks[0].tag = "ALL";
        EXPECT_EQ(next_allowed_position(6), 0u);
    }
}

}  // namespace
