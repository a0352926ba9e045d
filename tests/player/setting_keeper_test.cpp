#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "player/setting_keeper.h"
#include "support/test_support.h"

namespace {

std::vector<std::int32_t> stores;
bool store_works = true;

bool record_store(std::int32_t volume) {
    stores.push_back(volume);
    return store_works;
}

struct Keeper : testing::Test {
    SettingKeeper keeper{25, false, 0, false, record_store, "Volume"};
    void SetUp() override {
        stores.clear();
        store_works = true;
    }
    // (volume, time in ms) at each poll.
    void polls(const std::vector<std::pair<std::int32_t, std::uint64_t>>& seen,
               bool at_once = false) {
        for (const auto& [volume, now] : seen) {
            keep_setting(keeper, volume, now, at_once);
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

// A sync client or an editor holds the file for a while: the store is
// tried again a period later, then twice as long after each failure, up to
// five minutes, whatever the volume does meanwhile; once it works the
// period is the usual one again. The log names the first failure and says
// once that the store is tried less often.
TEST_F(Keeper, AStoreThatKeepsFailingIsTriedLessAndLessOftenUntilItWorks) {
    store_works = false;
    test::LogCapture log;
    std::vector<std::uint64_t> tried_at;
    for (std::uint64_t now = 1000; now <= 40 * 60 * 1000; now += 500) {
        const std::size_t before = stores.size();
        keep_setting(keeper, now < 20000 ? 40 : 70, now);
        if (stores.size() > before) {
            tried_at.push_back(now);
        }
    }
    std::vector<std::uint64_t> gaps;
    for (std::size_t i = 1; i < tried_at.size(); ++i) {
        gaps.push_back((tried_at[i] - tried_at[i - 1]) / 1000);
    }
    EXPECT_EQ(gaps, (std::vector<std::uint64_t>{3, 6, 12, 24, 48, 96, 192, 300, 300, 300, 300,
                                                300, 300}));
    EXPECT_EQ(log.lines_with("Volume not stored in ").size(), 1u);
    EXPECT_EQ(log.lines_with("Volume: the store failed again").size(), 1u);

    store_works = true;
    const std::uint64_t last = tried_at.back();
    polls({{70, last + 299999}, {70, last + 300000}});
    EXPECT_EQ(keeper.stored, 70);
    polls({{80, last + 300001}, {80, last + 302999}, {80, last + 303000}});
    EXPECT_EQ(stores.back(), 80);
    EXPECT_EQ(tried_at.size() + 2, stores.size());
}

// The game's window goes, or the process ends: the last change is stored
// without waiting for the period, and nothing when it is stored already.
TEST_F(Keeper, AtOnceStoresTheLastChangeWithinThePeriod) {
    polls({{40, 1000}, {60, 1128}});
    polls({{60, 1256}, {60, 1384}}, true);
    EXPECT_EQ(stores, (std::vector<std::int32_t>{40, 60}));
}

}  // namespace
