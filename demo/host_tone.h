// How the host's waits read tones from the captured sound, 100 ms block by
// block. Under load the capture now and then loses part of a block, which
// then reads as another pitch: a tone counts once STEADY_BLOCKS blocks in a
// row hold it.
//
//   const double before = steady_tone(last_captured_blocks(1));   // as a step begins
//   if (other_tone_holds(last_captured_blocks(STEADY_BLOCKS), before)) ...
//
// (last_captured_blocks: host_sound.h)
#pragma once

#include <cstdint>
#include <vector>

struct SoundBlock {
    double loudness = 0;   // RMS of the left channel's samples
    double frequency = 0;  // pitch from the rising zero crossings; 0 with fewer than two
};

constexpr unsigned STEADY_BLOCKS = 3;
// Quieter blocks hold no tone.
constexpr double QUIET = 100;

// Loudness and pitch of `frames` frames of 44.1 kHz stereo 16-bit samples.
// The pitch is the crossings over the time from the first to the last, each
// placed between its two samples: counted whole, a block of a tone that
// fits it an exact number of times reads one period short or not, by where
// its edges cut the tone (330 Hz read as 320).
SoundBlock measure_block(const std::int16_t* stereo, int frames);

// Within 3% of the tone.
bool sounds_like(double heard, double tone);

// The pitch that every block holds, loud, within tolerance of the newest
// one; 0 when one does not, or there are none.
double steady_tone(const std::vector<SoundBlock>& blocks);

// Whether the blocks hold one steady tone that is not `before` (any tone
// when `before` is 0).
bool other_tone_holds(const std::vector<SoundBlock>& blocks, double before);
