/*
 * Works out how many decibels to raise or lower a track to reach a target loudness. Tag texts are
 * parsed and brought to one reference level; where gain or peak is missing, LoudnessMeter measures
 * decoded samples with libebur128, and level_gain_db combines the two, preferring tags. An absent
 * tag travels as an empty optional and an absent measurement as minus infinity, so neither passes
 * for a real 0 dB.
 */
#include "player/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "config/decimal_text.h"

namespace {

// Tags beyond these are no measurement anyone made.
constexpr double MAX_TAGGED_GAIN_DB = 64;
constexpr double MAX_TAGGED_PEAK = 16;  // linear: a float master's overs, and more

// For amplitudes, hence 20: 1.0 gives 0 dB and 0.5 about -6. The argument must be above zero,
// which both callers check first.
double decibels_of(double linear) { return 20 * std::log10(linear); }

}  // namespace

std::optional<double> replaygain_gain_from_text(const std::string& text) {
    const auto gain = decimal_from_text(text, "dB");
    if (!gain || std::abs(*gain) > MAX_TAGGED_GAIN_DB) {
        return std::nullopt;
    }
    return gain;
}

std::optional<double> replaygain_peak_from_text(const std::string& text) {
    const auto peak = decimal_from_text(text, "");
    if (!peak || *peak <= 0 || *peak > MAX_TAGGED_PEAK) {
        return std::nullopt;
    }
    return peak;
}

// The tag is a whole number of 1/256 dB steps: "-1280" gives -5 dB. Spaces, fractions or a unit
// make it invalid.
std::optional<double> r128_gain_from_text(const std::string& text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        ++at;
    }
    // Refuses an empty text or a lone sign. Five digits at most keep the sum below 100000, so it
    // cannot overflow before the 16-bit range check; leading zeros count as digits.
    if (at == text.size() || text.size() - at > 5) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[at] - '0');
    }
    value = negative ? -value : value;
    if (value < INT16_MIN || value > INT16_MAX) {
        return std::nullopt;
    }
    return value / 256.0;
}

TrackLoudnessTags loudness_tags(const std::string& replaygain_gain,
                                const std::string& replaygain_peak, const std::string& r128_gain) {
    TrackLoudnessTags tags;
    if (const auto r128 = r128_gain_from_text(r128_gain)) {
        // Shifts the gain to the ReplayGain reference, so level_gain_db needs one formula for both
        // kinds of tag. A valid R128 gain wins over ReplayGain tags, and as the peak stays empty,
        // needs_measurement remains true.
        tags.gain_db = *r128 + (REPLAYGAIN_REFERENCE_LUFS - R128_REFERENCE_LUFS);
        return tags;  // Opus carries no peak tag
    }
    tags.gain_db = replaygain_gain_from_text(replaygain_gain);
    if (const auto peak = replaygain_peak_from_text(replaygain_peak)) {
        tags.peak_db = decibels_of(*peak);
    }
    return tags;
}

TrackLoudnessTags music_loudness_tags(const Mix_Music* music) {
    const auto tag = [music](const char* name) {
        const char* text = Mix_GetMusicLoudnessTag(music, name);
        return std::string(text != nullptr ? text : "");
    };
    return loudness_tags(tag("REPLAYGAIN_TRACK_GAIN"), tag("REPLAYGAIN_TRACK_PEAK"),
                         tag("R128_TRACK_GAIN"));
}

bool needs_measurement(const TrackLoudnessTags& tags) { return !tags.gain_db || !tags.peak_db; }

// With a target of -14 and a measured -20 the gain is +6; if the ceiling were -1, a peak of -3
// would cut it to +2. The peak limit can only lower the gain. With no usable loudness the track is
// left at 0 dB.
double level_gain_db(double target_lufs, const TrackLoudnessTags& tags,
                     const std::optional<Loudness>& measured) {
    std::optional<double> gain;
    if (tags.gain_db) {
        gain = *tags.gain_db + (target_lufs - REPLAYGAIN_REFERENCE_LUFS);
    } else if (measured && std::isfinite(measured->integrated_lufs)) {
        gain = target_lufs - measured->integrated_lufs;
    }
    if (!gain) {
        return 0;
    }
    std::optional<double> peak = tags.peak_db;
    if (!peak && measured && std::isfinite(measured->true_peak_dbtp)) {
        peak = measured->true_peak_dbtp;
    }
    if (peak) {
        gain = std::min(*gain, PEAK_CEILING_DBTP - *peak);
    }
    return std::clamp(*gain, MAX_LOWER_DB, MAX_RAISE_DB);
}

// The meter is null when ebur128_init failed; the methods check for that, and the result then
// holds no finite value.
struct LoudnessMeter::State {
    ebur128_state* meter;
};

LoudnessMeter::LoudnessMeter(int rate)
    : state_(new State{ebur128_init(2, static_cast<unsigned long>(rate),
                                    EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)}) {}

LoudnessMeter::~LoudnessMeter() {
    if (state_->meter != nullptr) {
        ebur128_destroy(&state_->meter);
    }
}

// The count is in stereo frames, not single samples: 1024 frames are 2048 values.
void LoudnessMeter::add(const Sint16* frames, std::size_t count) {
    if (state_->meter != nullptr && count > 0) {
        ebur128_add_frames_short(state_->meter, frames, count);
    }
}

Loudness LoudnessMeter::result() const {
    Loudness measured{-HUGE_VAL, -HUGE_VAL};
    if (state_->meter == nullptr) {
        return measured;
    }
    double integrated = -HUGE_VAL;
    if (ebur128_loudness_global(state_->meter, &integrated) == EBUR128_SUCCESS) {
        measured.integrated_lufs = integrated;
    }
    double peak = 0;
    for (unsigned channel = 0; channel < 2; ++channel) {
        double channel_peak = 0;
        if (ebur128_true_peak(state_->meter, channel, &channel_peak) == EBUR128_SUCCESS) {
            peak = std::max(peak, channel_peak);
        }
    }
    // The louder channel decides. Silence leaves the peak at 0, which has no logarithm, so it
    // becomes minus infinity and level_gain_db ignores it.
    measured.true_peak_dbtp = peak > 0 ? decibels_of(peak) : -HUGE_VAL;
    return measured;
}
