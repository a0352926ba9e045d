#include "host_sound.h"

#include <windows.h>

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

std::vector<SoundBlock> last_captured_blocks(unsigned count) {
    HANDLE file = open_capture();
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    const std::uint64_t frames = size_of(file) / FRAME_BYTES;
    const std::uint64_t span = std::uint64_t{BLOCK_FRAMES} * count;
    std::vector<std::int16_t> samples(span * 2);
    DWORD read = 0;
    bool whole = false;
    if (count > 0 && frames >= span) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>((frames - span) * FRAME_BYTES);
        whole = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                ReadFile(file, samples.data(), static_cast<DWORD>(span * FRAME_BYTES), &read,
                         nullptr) &&
                read == span * FRAME_BYTES;
    }
    CloseHandle(file);
    std::vector<SoundBlock> blocks;
    for (unsigned i = 0; whole && i < count; ++i) {
        blocks.push_back(measure_block(&samples[std::size_t{i} * BLOCK_FRAMES * 2], BLOCK_FRAMES));
    }
    return blocks;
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
