// What the player's tests share: tone files written on the spot, the folder
// of prepared test files of every format, a bounded wait, and a sound device
// that a test can take away and give back. The watcher of message boxes is
// the demo host's (message_box_watcher.h).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A 16-bit stereo PCM WAV file with a sine tone, by default at half of full
// scale (its peak at -6 dBFS).
void write_tone_wav(const std::filesystem::path& file, double seconds, double frequency = 440,
                    int rate = 44100, double amplitude = 0.5);

// One prepared file of the build's audio folder (made by make_test_audio.sh).
struct AudioFixture {
    std::string file;
    double frequency;
    double seconds;
};
std::filesystem::path audio_folder();
std::vector<AudioFixture> audio_fixtures();

// The amplitude (1 is full scale) of one frequency in `count` samples of 44.1
// kHz sound from `from`, by a Hann-windowed Goertzel filter: a tone a few
// hundred hertz beside it does not count.
double amplitude_at(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count,
                    double frequency);

// The first and the last sample further from zero than a tone stays for
// more than a few samples, and the longest run of samples near zero between
// them: the gap a break in the sound leaves.
struct Sounding {
    std::size_t first = 0, last = 0, longest_quiet = 0;
};
Sounding sounding_of(const std::vector<std::int16_t>& samples);

// The seconds of 44.1 kHz sound in the samples, without the stretches of
// silence of a millisecond or more: how long a track sounded, whatever the
// output mixed around it.
double seconds_sounding(const std::vector<std::int16_t>& samples);

// Polls `condition` every 10 ms for at most `timeout_ms`.
template <typename Condition>
bool wait_until(Condition condition, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeout_ms) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

// The audio output as SDL's disk driver writes it (signed 16-bit stereo at
// 44.1 kHz) into a named pipe that this serves: a sound device the test can
// take away, so that SDL's own write fails and it reports the device lost,
// and give back. Made before the output opens, there from the start or not;
// what it serves outlives it, as the output does. With `paced` false the
// driver writes as fast as it can mix; with `keep` every sample received is
// kept, for a look at the sound.
class PipeOutput {
public:
    explicit PipeOutput(bool present = true, bool paced = true, bool keep = false);
    void take_away();
    void give_back();
    // Frames received, and the frames before the last one louder than a
    // quiet tone.
    std::uint64_t frames() const;
    std::uint64_t last_loud_frame() const;
    // With `keep`: the samples of each channel received so far.
    std::vector<std::int16_t> left() const;
    std::vector<std::int16_t> right() const;

private:
    struct Served;
    static DWORD WINAPI serve(LPVOID served);
    Served* served_;  // never freed: the output's thread writes to it to the end
};

// Once the output has received 100 ms of silence after its last loud frame:
// what was mixed last has come through the output's buffers, which a stream
// that reports itself stopped has not waited for.
inline bool wait_for_sound_end(const PipeOutput& output, DWORD timeout_ms = 5000) {
    return wait_until([&] { return output.frames() > output.last_loud_frame() + 44100 / 10; },
                      timeout_ms);
}

}  // namespace test
