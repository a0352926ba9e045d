// What the game has played so far, as the ALSA capture named by
// ZYN_AUDIO_CAPTURE wrote it (44.1 kHz stereo signed 16-bit): the host listens
// to it for the scenario steps that wait for a sound.
#pragma once

#include <cstdint>

struct SoundBlock {
    double loudness = 0;   // RMS of the left channel's samples
    double frequency = 0;  // rough pitch from the rising zero crossings
};

// The last 100 ms captured; false while fewer have been captured or no
// capture is set up.
bool last_captured_block(SoundBlock& block);

// How much sound has been captured, in milliseconds.
std::uint64_t captured_milliseconds();
