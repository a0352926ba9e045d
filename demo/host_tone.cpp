/*
 * Turns raw samples into a loudness and a pitch per block, then judges runs of such blocks. Pitch
 * 0 stands for no tone throughout.
 */
#include "host_tone.h"

#include <cmath>

namespace {

constexpr int RATE = 44100;
constexpr double TONE_TOLERANCE = 0.03;

}  // namespace

SoundBlock measure_block(const std::int16_t* stereo, int frames) {
    if (frames <= 0) {
        return {};
    }
    double sum = 0;
    int crossings = 0;
    double first = 0, last = 0;
    for (int i = 0; i < frames; ++i) {
        const int left = stereo[i * 2];
        sum += double(left) * left;
        const int before = i > 0 ? stereo[(i - 1) * 2] : 0;
        // The first sample has 0 before it and so can't count as a crossing. With -100 at frame 9
        // and 300 at frame 10, the crossing lies at 9 + 100 / 400 = 9.25.
        if (before < 0 && left >= 0) {
            last = i - 1 + double(-before) / (left - before);
            first = crossings++ == 0 ? last : first;
        }
    }
    // N crossings enclose N - 1 periods: two of them 100 frames apart give 44100 / 100 = 441 Hz.
    const double pitch = crossings >= 2 ? (crossings - 1) * double(RATE) / (last - first) : 0;
    return SoundBlock{std::sqrt(sum / frames), pitch};
}

// The tolerance is taken from the second argument, so order matters: 97 sounds like 100, but 100
// doesn't sound like 97.
bool sounds_like(double heard, double tone) { return std::fabs(heard - tone) <= tone * TONE_TOLERANCE; }

double steady_tone(const std::vector<SoundBlock>& blocks) {
    if (blocks.empty()) {
        return 0;
    }
    const double newest = blocks.back().frequency;
    for (const SoundBlock& block : blocks) {
        if (block.loudness <= QUIET || !sounds_like(block.frequency, newest)) {
            return 0;
        }
    }
    return newest;
}

bool other_tone_holds(const std::vector<SoundBlock>& blocks, double before) {
    const double tone = steady_tone(blocks);
    return tone != 0 && (before == 0 || !sounds_like(tone, before));
}
