// Every track at one loudness: the gain that brings a track to the target
// loudness, taken from its loudness tags where it has them, from a
// measurement of its EBU R128 loudness and true peak where it has not, and
// never so high that its true peak passes PEAK_CEILING_DBTP.
//
//   TrackLoudnessTags tags = loudness_tags(replaygain_gain, replaygain_peak, r128_gain);
//   if (needs_measurement(tags)) {
//       LoudnessMeter meter(44100);
//       meter.add(samples, frames);                 // every decoded frame, stereo
//       measured = meter.result();
//   }
//   double db = level_gain_db(-18, tags, measured);  // then a linear gain of 10^(db/20)
//
// ReplayGain 2.0 gains bring a track to REPLAYGAIN_REFERENCE_LUFS; Opus's
// R128_TRACK_GAIN to R128_REFERENCE_LUFS, on top of the output gain of the
// Opus header, which the decoder applies. Tag texts are outside input: what
// does not read as a number of the tag's form (config/decimal_text.h) counts
// as absent.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

constexpr double REPLAYGAIN_REFERENCE_LUFS = -18;
constexpr double R128_REFERENCE_LUFS = -23;
constexpr double PEAK_CEILING_DBTP = -1;
// No track is raised or lowered further, whatever its tags or its
// measurement say (a near-silent track is not raised into noise).
constexpr double MAX_RAISE_DB = 24;
constexpr double MAX_LOWER_DB = -40;

// What a track's tags give: the gain, in dB, that brings it to
// REPLAYGAIN_REFERENCE_LUFS, and its peak in dB of full scale.
struct TrackLoudnessTags {
    std::optional<double> gain_db;
    std::optional<double> peak_db;
};

// A measurement: integrated loudness (-infinity for silence) and true peak.
struct Loudness {
    double integrated_lufs = 0;
    double true_peak_dbtp = 0;
};

// "-6.52 dB", "+3 dB", "-6.52": a ReplayGain gain in dB.
std::optional<double> replaygain_gain_from_text(const std::string& text);
// "0.988": a ReplayGain peak, linear (1 is full scale), above 0.
std::optional<double> replaygain_peak_from_text(const std::string& text);
// "-2560": an R128 gain, in 1/256 dB, a signed 16-bit number.
std::optional<double> r128_gain_from_text(const std::string& text);

// The tags of one track as its decoder gives them (empty for absent). An
// R128 gain wins over ReplayGain ones, which an Opus file should not carry.
TrackLoudnessTags loudness_tags(const std::string& replaygain_gain,
                                const std::string& replaygain_peak, const std::string& r128_gain);
// Those of a music just opened, before anything decodes it (a decoder may
// change its tags as it reads on: a chained Ogg stream's next link).
TrackLoudnessTags music_loudness_tags(const Mix_Music* music);

// Whether the tags leave something to measure: the gain, or the peak that
// keeps the gain from clipping.
bool needs_measurement(const TrackLoudnessTags& tags);

// The gain in dB that brings the track to `target_lufs`: the tags' gain
// where there is one, else the measured loudness's; lowered so that the
// peak (the tags', else the measured one) stays at PEAK_CEILING_DBTP; within
// MAX_LOWER_DB and MAX_RAISE_DB. 0 when nothing is known, or for silence.
double level_gain_db(double target_lufs, const TrackLoudnessTags& tags,
                     const std::optional<Loudness>& measured);

// EBU R128 integrated loudness and true peak of interleaved signed 16-bit
// stereo frames, added as they are decoded (libebur128).
class LoudnessMeter {
public:
    explicit LoudnessMeter(int rate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;
    void add(const Sint16* frames, std::size_t count);
    // What the frames added so far measure; at any time.
    Loudness result() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
