#include "player/audio_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/test_support.h"

namespace test {

namespace {

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

void write_tone_wav(const std::filesystem::path& file, double seconds, double frequency,
                    int rate, double amplitude) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t data_bytes = frames * 4;
    std::string out = "RIFF";
    put32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * 4);
    put16(out, 4);
    put16(out, 16);
    out += "data";
    put32(out, data_bytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<std::int16_t>(
            32766 * amplitude * std::sin(2 * 3.14159265358979 * frequency * i / rate));
        put16(out, static_cast<std::uint16_t>(sample));
        put16(out, static_cast<std::uint16_t>(sample));
    }
    write_file(file, out);
}

double amplitude_at(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count,
                    double frequency) {
    constexpr double PI = 3.14159265358979;
    const double coefficient = 2 * std::cos(2 * PI * frequency / 44100);
    double before = 0, earlier = 0;
    for (std::size_t i = 0; i < count && from + i < samples.size(); ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * PI * static_cast<double>(i) / static_cast<double>(count - 1));
        const double now = samples[from + i] * window + coefficient * before - earlier;
        earlier = before;
        before = now;
    }
    const double power = before * before + earlier * earlier - coefficient * before * earlier;
    return 4 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count) / 32767;
}

Sounding sounding_of(const std::vector<std::int16_t>& samples) {
    Sounding heard;
    bool begun = false;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 200) {
            if (begun) {
                heard.longest_quiet = std::max(heard.longest_quiet, i - previous - 1);
            } else {
                heard.first = i;
                begun = true;
            }
            previous = heard.last = i;
        }
    }
    return heard;
}

double seconds_sounding(const std::vector<std::int16_t>& samples) {
    constexpr std::size_t MILLISECOND = 44;
    std::size_t sounding = 0, quiet = 0;
    for (const std::int16_t sample : samples) {
        if (std::abs(sample) > 200) {
            sounding += quiet < MILLISECOND ? quiet + 1 : 1;  // a zero crossing's quiet samples count
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return static_cast<double>(sounding) / 44100;
}

std::filesystem::path audio_folder() { return ZYN_TEST_AUDIO_DIR; }

std::vector<AudioFixture> audio_fixtures() {
    std::vector<AudioFixture> fixtures;
    std::istringstream manifest(read_file(audio_folder() / "manifest.txt"));
    AudioFixture fixture;
    while (manifest >> fixture.file >> fixture.frequency >> fixture.seconds) {
        fixtures.push_back(fixture);
    }
    return fixtures;
}

namespace {

constexpr std::int16_t LOUD_SAMPLE = 100;

HANDLE make_pipe_instance(const std::string& name) {
    return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                            1 << 16, 1 << 16, 0, nullptr);
}

}  // namespace

struct PipeOutput::Served {
    std::string name;
    std::atomic<bool> present;
    bool keep = false;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE given_back = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> last_loud{0};
    mutable std::mutex lock{};  // the samples
    std::vector<std::int16_t> samples{};  // interleaved, with `keep`
};

PipeOutput::PipeOutput(bool present, bool paced, bool keep)
    : served_(new Served{"\\\\.\\pipe\\zyn-test-output-" + std::to_string(GetCurrentProcessId()),
                         present, keep}) {
    SetEnvironmentVariableA("SDL_AUDIODRIVER", "disk");
    SetEnvironmentVariableA("SDL_DISKAUDIOFILE", served_->name.c_str());
    // The driver reads its delay after its file's name into the same buffer
    // (SDL's getenv on Windows): the name, read as a number, is a delay of 0.
    SetEnvironmentVariableA("SDL_DISKAUDIODELAY", paced ? nullptr : served_->name.c_str());
    if (present) {
        served_->pipe = make_pipe_instance(served_->name);  // for an open that comes at once
    }
    CloseHandle(CreateThread(nullptr, 0, serve, served_, 0, nullptr));
}

void PipeOutput::take_away() { served_->present.store(false); }

void PipeOutput::give_back() {
    served_->present.store(true);
    SetEvent(served_->given_back);
}

std::uint64_t PipeOutput::frames() const { return served_->frames.load(); }

std::uint64_t PipeOutput::last_loud_frame() const { return served_->last_loud.load(); }

namespace {

std::vector<std::int16_t> channel_of(const std::vector<std::int16_t>& samples, std::size_t channel) {
    std::vector<std::int16_t> out;
    for (std::size_t i = channel; i < samples.size(); i += 2) {
        out.push_back(samples[i]);
    }
    return out;
}

}  // namespace

std::vector<std::int16_t> PipeOutput::left() const {
    std::lock_guard guard(served_->lock);
    return channel_of(served_->samples, 0);
}

std::vector<std::int16_t> PipeOutput::right() const {
    std::lock_guard guard(served_->lock);
    return channel_of(served_->samples, 1);
}

// One pipe instance at a time: read until the device is taken away, then,
// once it is given back, a new instance for the next open to find.
DWORD WINAPI PipeOutput::serve(LPVOID parameter) {
    Served& served = *static_cast<Served*>(parameter);
    std::vector<std::int16_t> samples(4096);
    for (;;) {
        while (!served.present.load()) {
            WaitForSingleObject(served.given_back, INFINITE);
        }
        if (served.pipe == INVALID_HANDLE_VALUE) {
            served.pipe = make_pipe_instance(served.name);
        }
        if (!ConnectNamedPipe(served.pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            Sleep(10);
            continue;
        }
        // The driver writes whole periods, so reads stay on frame bounds.
        DWORD read = 0;
        while (served.present.load() &&
               ReadFile(served.pipe, samples.data(), samples.size() * 2, &read, nullptr)) {
            const std::uint64_t first = served.frames.load();
            for (DWORD i = read / 2; i-- > 0;) {
                if (samples[i] > LOUD_SAMPLE || samples[i] < -LOUD_SAMPLE) {
                    served.last_loud.store(first + i / 2);
                    break;
                }
            }
            if (served.keep) {
                std::lock_guard guard(served.lock);
                served.samples.insert(served.samples.end(), samples.begin(), samples.begin() + read / 2);
            }
            served.frames.store(first + read / 4);
        }
        DisconnectNamedPipe(served.pipe);
        CloseHandle(served.pipe);
        served.pipe = INVALID_HANDLE_VALUE;
    }
}

}  // namespace test
