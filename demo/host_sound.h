// What the game has played so far, as the ALSA capture named by
// ZYN_AUDIO_CAPTURE wrote it (44.1 kHz stereo signed 16-bit): the host listens
// to it for the scenario steps that wait for a sound. Each output stream has a
// file of its own (tools/capture-stream); what is heard is their mix, each
// stream placed at the time its first sound came.
#pragma once

#include <cstdint>
#include <vector>

#include "host_tone.h"

// The last `count` blocks of 100 ms captured, oldest first, read at once;
// none while fewer have been captured or no capture is set up.
std::vector<SoundBlock> last_captured_blocks(unsigned count);

// How much sound has been captured, in milliseconds.
std::uint64_t captured_milliseconds();
