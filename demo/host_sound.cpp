#include "host_sound.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int FRAME_BYTES = 4;  // two 16-bit channels
constexpr int BLOCK_FRAMES = RATE / 10;

// The capture is a path of the Linux side; Wine shows the root as Z:.
std::string capture_base() {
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

struct Stream {
    HANDLE file;
    long long start_ns;  // wall-clock time of its first sound
    std::uint64_t frames;
    std::uint64_t offset = 0;  // its first frame's place in the mix
};

std::uint64_t size_of(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

bool read_start(const std::string& path, long long* start_ns) {
    HANDLE file = CreateFileA((path + ".start").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char text[32] = {};
    DWORD read = 0;
    const bool ok = ReadFile(file, text, sizeof text - 1, &read, nullptr) && read > 0;
    CloseHandle(file);
    *start_ns = ok ? std::strtoll(text, nullptr, 10) : 0;
    return ok && *start_ns > 0;
}

// The streams captured so far, placed in the mix; a stream whose start is
// not written yet joins at the next look.
std::vector<Stream> open_streams() {
    static const std::string base = capture_base();
    std::vector<Stream> streams;
    for (int index = 0; !base.empty(); ++index) {
        const std::string path = index == 0 ? base : base + "." + std::to_string(index);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            break;
        }
        long long start_ns = 0;
        if (!read_start(path, &start_ns)) {
            CloseHandle(file);
            continue;
        }
        streams.push_back({file, start_ns, size_of(file) / FRAME_BYTES});
    }
    if (!streams.empty()) {
        const long long first =
            std::min_element(streams.begin(), streams.end(), [](const Stream& a, const Stream& b) {
                return a.start_ns < b.start_ns;
            })->start_ns;
        for (Stream& stream : streams) {
            stream.offset = static_cast<std::uint64_t>((stream.start_ns - first) / 1000 * RATE / 1000000);
        }
    }
    return streams;
}

void close_streams(std::vector<Stream>& streams) {
    for (const Stream& stream : streams) {
        CloseHandle(stream.file);
    }
}

long long now_ns() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const long long since_1601 =
        static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return (since_1601 - 116444736000000000LL) * 100;
}

// How far the mix is whole: up to the end of the streams that still play,
// that is keep up with the clock, or of the last one when none does. A
// stream runs a little ahead of the clock, by its writer's first fill; the
// newest sound of the one furthest ahead is not heard yet beside the others.
std::uint64_t mixed_frames(const std::vector<Stream>& streams) {
    if (streams.empty()) {
        return 0;
    }
    long long first = streams[0].start_ns;
    for (const Stream& stream : streams) {
        first = std::min(first, stream.start_ns);
    }
    const long long clock = (now_ns() - first) / 1000 * RATE / 1000000;
    std::uint64_t last_end = 0, playing_end = UINT64_MAX;
    for (const Stream& stream : streams) {
        const std::uint64_t end = stream.offset + stream.frames;
        last_end = std::max(last_end, end);
        if (static_cast<long long>(end) >= clock - RATE) {
            playing_end = std::min(playing_end, end);
        }
    }
    return playing_end != UINT64_MAX ? playing_end : last_end;
}

// Adds the stream's part of the mix's frames [from, from + count) into `mix`.
bool add_stream(const Stream& stream, std::uint64_t from, std::uint64_t count, std::vector<int>& mix) {
    const std::uint64_t begin = std::max(from, stream.offset);
    const std::uint64_t end = std::min(from + count, stream.offset + stream.frames);
    if (begin >= end) {
        return true;
    }
    std::vector<std::int16_t> samples((end - begin) * 2);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>((begin - stream.offset) * FRAME_BYTES);
    DWORD read = 0;
    const DWORD bytes = static_cast<DWORD>(samples.size() * sizeof samples[0]);
    if (!SetFilePointerEx(stream.file, at, nullptr, FILE_BEGIN) ||
        !ReadFile(stream.file, samples.data(), bytes, &read, nullptr) || read != bytes) {
        return false;
    }
    int* into = &mix[(begin - from) * 2];
    for (std::size_t i = 0; i < samples.size(); ++i) {
        into[i] += samples[i];
    }
    return true;
}

}  // namespace

std::vector<SoundBlock> last_captured_blocks(unsigned count) {
    std::vector<Stream> streams = open_streams();
    const std::uint64_t frames = mixed_frames(streams);
    const std::uint64_t span = std::uint64_t{BLOCK_FRAMES} * count;
    std::vector<SoundBlock> blocks;
    if (count > 0 && frames >= span) {
        std::vector<int> mix(span * 2);
        bool whole = true;
        for (const Stream& stream : streams) {
            whole = whole && add_stream(stream, frames - span, span, mix);
        }
        std::vector<std::int16_t> clipped(mix.size());
        for (std::size_t i = 0; i < mix.size(); ++i) {
            clipped[i] = static_cast<std::int16_t>(std::clamp(mix[i], -32768, 32767));
        }
        for (unsigned i = 0; whole && i < count; ++i) {
            blocks.push_back(measure_block(&clipped[std::size_t{i} * BLOCK_FRAMES * 2], BLOCK_FRAMES));
        }
    }
    close_streams(streams);
    return blocks;
}

std::uint64_t captured_milliseconds() {
    std::vector<Stream> streams = open_streams();
    const std::uint64_t frames = mixed_frames(streams);
    close_streams(streams);
    return frames * 1000 / RATE;
}
