#include "host_sound.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int FRAME_BYTES = 4;  // two 16-bit channels
constexpr int BLOCK_FRAMES = RATE / 10;

// The capture is a path of the Linux side; Wine shows the root as Z:.
std::string capture_file() {
    const char* path = std::getenv("ZYN_AUDIO_CAPTURE");
    if (!path || path[0] != '/') {
        return {};
    }
    std::string dos = std::string("Z:") + path;
    for (char& c : dos) {
        if (c == '/') c = '\\';
    }
    return dos;
}

HANDLE open_capture() {
    static const std::string path = capture_file();
    if (path.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

std::uint64_t size_of(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

}  // namespace

bool last_captured_block(SoundBlock& block) {
    HANDLE file = open_capture();
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::uint64_t frames = size_of(file) / FRAME_BYTES;
    std::vector<std::int16_t> samples(BLOCK_FRAMES * 2);
    DWORD read = 0;
    bool whole = false;
    if (frames >= BLOCK_FRAMES) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>((frames - BLOCK_FRAMES) * FRAME_BYTES);
        whole = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                ReadFile(file, samples.data(), BLOCK_FRAMES * FRAME_BYTES, &read, nullptr) &&
                read == BLOCK_FRAMES * FRAME_BYTES;
    }
    CloseHandle(file);
    if (!whole) {
        return false;
    }
    double sum = 0;
    int rising = 0;
    for (int i = 0; i < BLOCK_FRAMES; ++i) {
        const int left = samples[i * 2];
        sum += double(left) * left;
        if (i > 0 && samples[(i - 1) * 2] < 0 && left >= 0) {
            ++rising;
        }
    }
    block.loudness = std::sqrt(sum / BLOCK_FRAMES);
    block.frequency = rising * double(RATE) / BLOCK_FRAMES;
    return true;
}

std::uint64_t captured_milliseconds() {
    HANDLE file = open_capture();
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const std::uint64_t bytes = size_of(file);
    CloseHandle(file);
    return bytes / FRAME_BYTES * 1000 / RATE;
}
