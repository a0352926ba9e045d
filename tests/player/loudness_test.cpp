#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "player/loudness.h"

namespace {

// Tag texts as taggers write them, and what must not count.
TEST(Loudness, TagTextsReadAsTheirFormSaysOrNotAtAll) {
    const struct {
        const char* text;
        std::optional<double> gain;  // as a ReplayGain gain
        std::optional<double> peak;  // as a ReplayGain peak
        std::optional<double> r128;  // as an R128 gain, in dB
    } cases[] = {
        {"-6.52 dB", -6.52, std::nullopt, std::nullopt},
        {"+3.00 dB", 3.0, std::nullopt, std::nullopt},
        {" -6.52dB ", -6.52, std::nullopt, std::nullopt},
        {"-6.52 DB", -6.52, std::nullopt, std::nullopt},
        {"7", 7.0, 7.0, 7 / 256.0},
        {"17", 17.0, std::nullopt, 17 / 256.0},  // no such peak
        {"0.988", 0.988, 0.988, std::nullopt},
        {"1.25", 1.25, 1.25, std::nullopt},  // a float master's overs
        {"-2560", std::nullopt, std::nullopt, -10.0},  // no gain anyone measured
        {"+512", std::nullopt, std::nullopt, 2.0},
        {"-32768", std::nullopt, std::nullopt, -128.0},
        {"32768", std::nullopt, std::nullopt, std::nullopt},
        {"0", 0.0, std::nullopt, 0.0},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"dB", std::nullopt, std::nullopt, std::nullopt},
        {"-6,52 dB", std::nullopt, std::nullopt, std::nullopt},  // no decimal comma
        {"-6.52 dB x", std::nullopt, std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt, std::nullopt},
        {"-70 dB", std::nullopt, std::nullopt, std::nullopt},  // no gain anyone measured
        {"\xE2\x88\x92" "6 dB", std::nullopt, std::nullopt, std::nullopt},  // a minus sign
    };
    for (const auto& c : cases) {
        const auto gain = replaygain_gain_from_text(c.text);
        const auto peak = replaygain_peak_from_text(c.text);
        const auto r128 = r128_gain_from_text(c.text);
        EXPECT_EQ(gain.has_value(), c.gain.has_value()) << c.text;
        if (gain && c.gain) {
            EXPECT_NEAR(*gain, *c.gain, 1e-9) << c.text;
        }
        EXPECT_EQ(peak.has_value(), c.peak.has_value()) << c.text;
        if (peak && c.peak) {
            EXPECT_NEAR(*peak, *c.peak, 1e-9) << c.text;
        }
        EXPECT_EQ(r128.has_value(), c.r128.has_value()) << c.text;
        if (r128 && c.r128) {
            EXPECT_NEAR(*r128, *c.r128, 1e-9) << c.text;
        }
    }
}

// The gain that brings a track to the target: the tags' first (ReplayGain's
// to -18 LUFS, R128's to -23 LUFS), else the measurement's; lowered so that
// the peak stays at -1 dBTP; nothing for nothing known, or silence.
TEST(Loudness, TheGainComesFromTheTagsElseTheMeasurementAndNeverPassesTheCeiling) {
    const Loudness loud{-8, -0.5};
    const Loudness quiet{-40, -30};
    const Loudness spiky{-40, -3};
    const Loudness silent{-HUGE_VAL, -HUGE_VAL};
    const struct {
        const char* what;
        double target;
        TrackLoudnessTags tags;
        std::optional<Loudness> measured;
        double gain;
    } cases[] = {
        {"measured loud", -18, {}, loud, -10},
        {"measured quiet", -18, {}, quiet, 22},
        {"measured quiet, for a louder target", -14, {}, quiet, 24},  // at most MAX_RAISE_DB
        {"measured, its peaks the bound", -18, {}, spiky, 2},
        {"the tags' gain, not the measurement", -18, {-2, -6}, loud, -2},
        {"the tags' gain, for another target", -23, {-2, -6}, std::nullopt, -7},
        {"the tags' gain, their peak the bound", -18, {6, -3}, std::nullopt, 2},
        {"the tags' gain, the measured peak the bound", -18, {6, std::nullopt}, spiky, 2},
        {"R128 tags", -18, loudness_tags("", "", "-2560"), std::nullopt, -5},
        {"R128 over ReplayGain", -18, loudness_tags("-2.00 dB", "0.5", "0"), std::nullopt, 5},
        {"ReplayGain tags", -18, loudness_tags("-2.00 dB", "0.5", ""), std::nullopt, -2},
        {"tags that do not read", -18, loudness_tags("loud", "high", "x"), quiet, 22},
        {"silence", -18, {}, silent, 0},
        {"nothing known", -18, {}, std::nullopt, 0},
        {"lowered a lot", -18, {-60, std::nullopt}, std::nullopt, MAX_LOWER_DB},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(level_gain_db(c.target, c.tags, c.measured), c.gain, 1e-9) << c.what;
    }
    EXPECT_FALSE(needs_measurement(loudness_tags("-2.00 dB", "0.5", "")));
    EXPECT_TRUE(needs_measurement(loudness_tags("-2.00 dB", "", "")));
    EXPECT_TRUE(needs_measurement(loudness_tags("", "0.5", "")));
    EXPECT_TRUE(needs_measurement(loudness_tags("", "", "-2560")));  // Opus has no peak tag
}

std::vector<Sint16> sine(double seconds, double frequency, double amplitude) {
    std::vector<Sint16> frames;
    for (int i = 0; i < seconds * 44100; ++i) {
        const auto sample =
            static_cast<Sint16>(std::lround(32767 * amplitude * std::sin(2 * std::numbers::pi * frequency * i / 44100)));
        frames.push_back(sample);
        frames.push_back(sample);
    }
    return frames;
}

// EBU R128 of a 997 Hz sine in both channels: its peak in dBFS (the
// K-weighting's gain there is what the meter's -0.691 dB takes back); its
// true peak is its peak. Silence measures nothing.
TEST(Loudness, TheMeterMeasuresEbuR128LoudnessAndTruePeak) {
    for (const double peak_db : {-6.0, -20.0, -40.0}) {
        LoudnessMeter meter(44100);
        const std::vector<Sint16> frames = sine(5, 997, std::pow(10, peak_db / 20));
        meter.add(frames.data(), frames.size() / 2);
        const Loudness measured = meter.result();
        EXPECT_NEAR(measured.integrated_lufs, peak_db, 0.05) << peak_db;
        EXPECT_NEAR(measured.true_peak_dbtp, peak_db, 0.1) << peak_db;
    }
    LoudnessMeter silent(44100);
    const std::vector<Sint16> nothing(44100 * 2, 0);
    silent.add(nothing.data(), 44100);
    EXPECT_FALSE(std::isfinite(silent.result().integrated_lufs));
    EXPECT_EQ(level_gain_db(-18, {}, silent.result()), 0);
}

}  // namespace
