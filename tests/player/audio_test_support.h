// What the player's tests share: tone files written on the spot, the folder
// of prepared test files of every format, and a watcher that answers the
// player's message boxes.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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

// Presses OK on every message box of this process while it lives, keeping
// caption and text of each.
struct MessageBoxWatcher {
    struct Box {
        std::string caption;
        std::string text;
    };
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    std::vector<Box> boxes();

    std::mutex lock;
    std::vector<Box> seen;
    std::atomic<bool> stop{false};
    std::thread thread;
};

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
