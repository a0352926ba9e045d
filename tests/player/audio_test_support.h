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

// A 16-bit stereo PCM WAV file with a sine tone at half of full scale.
void write_tone_wav(const std::filesystem::path& file, double seconds, double frequency = 440,
                    int rate = 44100);

// One prepared file of the build's audio folder (made by make_test_audio.sh).
struct AudioFixture {
    std::string file;
    double frequency;
    double seconds;
};
std::filesystem::path audio_folder();
std::vector<AudioFixture> audio_fixtures();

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
// driver writes as fast as it can mix.
class PipeOutput {
public:
    explicit PipeOutput(bool present = true, bool paced = true);
    void take_away();
    void give_back();
    // Frames received, and the frames before the last one louder than a
    // quiet tone.
    std::uint64_t frames() const;
    std::uint64_t last_loud_frame() const;

private:
    struct Served;
    static DWORD WINAPI serve(LPVOID served);
    Served* served_;  // never freed: the output's thread writes to it to the end
};

}  // namespace test
