#include "player/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Tags beyond these are no measurement anyone made.
constexpr double MAX_TAGGED_GAIN_DB = 64;
constexpr double MAX_TAGGED_PEAK = 16;  // linear: a float master's overs, and more

bool blank(char c) { return c == ' ' || c == '\t'; }

// [blanks] [sign] digits [. digits] [blanks] ["dB"] [blanks], nothing else;
// in any locale (no strtod, which reads a decimal comma where the game's
// locale says so).
std::optional<double> decibels_from_text(const std::string& text, bool unit_allowed) {
    std::size_t at = 0;
    while (at < text.size() && blank(text[at])) ++at;
    double sign = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        sign = text[at] == '-' ? -1 : 1;
        ++at;
    }
    double value = 0;
    int digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 12; ++at, ++digits) {
        value = value * 10 + (text[at] - '0');
    }
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            value += (text[at] - '0') * scale;
            scale /= 10;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    while (at < text.size() && blank(text[at])) ++at;
    if (unit_allowed && at + 1 < text.size() && (text[at] == 'd' || text[at] == 'D') &&
        (text[at + 1] == 'b' || text[at + 1] == 'B')) {
        at += 2;
        while (at < text.size() && blank(text[at])) ++at;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return sign * value;
}

double decibels_of(double linear) { return 20 * std::log10(linear); }

}  // namespace

std::optional<double> replaygain_gain_from_text(const std::string& text) {
    const auto gain = decibels_from_text(text, true);
    if (!gain || std::abs(*gain) > MAX_TAGGED_GAIN_DB) {
        return std::nullopt;
    }
    return gain;
}

std::optional<double> replaygain_peak_from_text(const std::string& text) {
    const auto peak = decibels_from_text(text, false);
    if (!peak || *peak <= 0 || *peak > MAX_TAGGED_PEAK) {
        return std::nullopt;
    }
    return peak;
}

std::optional<double> r128_gain_from_text(const std::string& text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        ++at;
    }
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
        tags.gain_db = *r128 + (REPLAYGAIN_REFERENCE_LUFS - R128_REFERENCE_LUFS);
        return tags;  // Opus carries no peak tag
    }
    tags.gain_db = replaygain_gain_from_text(replaygain_gain);
    if (const auto peak = replaygain_peak_from_text(replaygain_peak)) {
        tags.peak_db = decibels_of(*peak);
    }
    return tags;
}

bool needs_measurement(const TrackLoudnessTags& tags) { return !tags.gain_db || !tags.peak_db; }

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
    measured.true_peak_dbtp = peak > 0 ? decibels_of(peak) : -HUGE_VAL;
    return measured;
}
