#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "host_tone.h"

namespace {

constexpr int BLOCK_FRAMES = 4410;

// 100 ms of a stereo tone at the level the scenarios' music plays at,
// starting `phase` of a period in.
std::vector<std::int16_t> tone_block(double hz, double phase) {
    std::vector<std::int16_t> stereo(BLOCK_FRAMES * 2);
    for (int i = 0; i < BLOCK_FRAMES; ++i) {
        const double angle = 2 * std::numbers::pi * (hz * i / 44100 + phase);
        stereo[i * 2] = stereo[i * 2 + 1] = static_cast<std::int16_t>(std::lround(3277 * std::sin(angle)));
    }
    return stereo;
}

TEST(HostTone, ABlockReadsItsTonesPitchWhereverItsEdgesCutIt) {
    // Each fits a block a whole number of times: counted whole, the
    // crossings of a block that begins just past one read a period short.
    for (const double hz : {330.0, 440.0, 550.0, 660.0, 495.0}) {
        for (int step = 0; step < 64; ++step) {
            const double phase = step / 64.0;
            const SoundBlock block = measure_block(tone_block(hz, phase).data(), BLOCK_FRAMES);
            EXPECT_NEAR(block.frequency, hz, hz * 0.005) << hz << " Hz from phase " << phase;
            EXPECT_NEAR(block.loudness, 3277 / std::sqrt(2.0), 5) << hz << " Hz";
        }
    }
    const std::vector<std::int16_t> silence(BLOCK_FRAMES * 2);
    EXPECT_EQ(measure_block(silence.data(), BLOCK_FRAMES).frequency, 0);
    EXPECT_EQ(measure_block(silence.data(), BLOCK_FRAMES).loudness, 0);
}

// One block per letter: a, b and c are 330, 550 and 660 Hz at the music's
// level, l is 550 Hz read 20% low, q is quiet.
std::vector<SoundBlock> blocks(const char* letters) {
    std::vector<SoundBlock> out;
    for (const char* c = letters; *c; ++c) {
        switch (*c) {
        case 'a': out.push_back({2300, 330}); break;
        case 'b': out.push_back({2300, 550}); break;
        case 'c': out.push_back({2300, 660}); break;
        case 'l': out.push_back({1800, 440}); break;
        case 'q': out.push_back({20, 0}); break;
        }
    }
    return out;
}

TEST(HostTone, AnotherToneHoldsOnceEveryBlockHoldsIt) {
    struct Case {
        const char* heard;
        double before;
        bool holds;
    } cases[] = {
        {"aaa", 550, true},
        {"bbb", 550, false},
        {"aab", 550, false},
        {"qaa", 550, false},
        {"ala", 550, false},
        {"bbb", 0, true},  // nothing was heard before: any tone
        {"qqq", 0, false},
        {"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(other_tone_holds(blocks(c.heard), c.before), c.holds) << c.heard << " " << c.before;
    }
    EXPECT_EQ(steady_tone(blocks("cccc")), 660);
}

}  // namespace
