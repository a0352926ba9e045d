#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "player/volume_keeper.h"

namespace {

std::vector<std::int32_t> stores;
bool store_works = true;

bool record_store(std::int32_t volume) {
    stores.push_back(volume);
    return store_works;
}

struct Keeper : testing::Test {
    VolumeKeeper keeper{25, false, 0, false, record_store};
    void SetUp() override {
        stores.clear();
        store_works = true;
    }
    // (volume, time in ms) at each poll.
    void polls(const std::vector<std::pair<std::int32_t, std::uint64_t>>& seen,
               bool at_once = false) {
        for (const auto& [volume, now] : seen) {
            keep_volume(keeper, volume, now, at_once);
        }
    }
};

TEST_F(Keeper, NothingIsWrittenWhileTheVolumeStaysAsTheFileGaveIt) {
    polls({{25, 1000}, {25, 5000}, {25, 100000}});
    EXPECT_TRUE(stores.empty());
}

TEST_F(Keeper, AMoveIsStoredAtOnceAndADragAtMostOnceEveryPeriod) {
    polls({{25, 1000}, {40, 1128}, {60, 1256}, {80, 2000}, {100, 4127}});
    EXPECT_EQ(stores, (std::vector<std::int32_t>{40}));
    polls({{100, 4128}, {100, 4256}, {100, 60000}});
    EXPECT_EQ(stores, (std::vector<std::int32_t>{40, 100}));
}

TEST_F(Keeper, ADragThatEndsWhereTheLastStoreWasWritesNothingMore) {
    polls({{30, 1000}, {50, 1500}, {30, 2000}, {30, 5000}, {30, 9000}});
    EXPECT_EQ(stores, (std::vector<std::int32_t>{30}));
}

// A sync client or an editor holds the file for a while: each period the
// store is tried again until it works; the log names the first failure.
TEST_F(Keeper, AStoreThatFailsIsTriedAgainEachPeriodUntilItWorks) {
    store_works = false;
    polls({{40, 1000}, {40, 1128}, {40, 3999}, {40, 4000}, {70, 5000}, {70, 7000}});
    EXPECT_EQ(stores, (std::vector<std::int32_t>{40, 40, 70}));
    EXPECT_TRUE(keeper.failure_logged);
    store_works = true;
    polls({{70, 9999}, {70, 10000}, {70, 13000}, {70, 60000}});
    EXPECT_EQ(stores, (std::vector<std::int32_t>{40, 40, 70, 70}));
    EXPECT_EQ(keeper.stored, 70);
}

// The game's window goes, or the process ends: the last change is stored
// without waiting for the period, and nothing when it is stored already.
TEST_F(Keeper, AtOnceStoresTheLastChangeWithinThePeriod) {
    polls({{40, 1000}, {60, 1128}});
    polls({{60, 1256}, {60, 1384}}, true);
    EXPECT_EQ(stores, (std::vector<std::int32_t>{40, 60}));
}

}  // namespace
