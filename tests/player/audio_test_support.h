// What the player's tests share: tone files written on the spot, the folder
// of prepared test files of every format, and a bounded wait. The watcher of
// message boxes is the demo host's (message_box_watcher.h).
#pragma once

#include <windows.h>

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

}  // namespace test
