/*
 * Builds audio input for tests and stands in for a sound device. The PipeOutput constructor points
 * SDL's disk driver at a named pipe through environment variables, then starts a thread that
 * drains the pipe. The test's thread and that thread share one Served: the flag and event carry
 * orders in, the atomic counters carry results out. The variables must be set before SDL opens its
 * output.
 */
#include "player/audio_test_support.h"

#include <cmath>
#include <cstdint>
#include <fstream>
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
                    int rate) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t data_bytes = frames * 4;
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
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
            16383 * std::sin(2 * 3.14159265358979 * frequency * i / rate));
        put16(out, static_cast<std::uint16_t>(sample));
        put16(out, static_cast<std::uint16_t>(sample));
    }
    write_file(file, out);
}

std::filesystem::path audio_folder() { return ZYN_TEST_AUDIO_DIR; }

std::vector<AudioFixture> audio_fixtures() {
    std::vector<AudioFixture> fixtures;
    std::istringstream manifest(read_file(audio_folder() / "manifest.txt"));
    AudioFixture fixture;
    // Stops at the first record that lacks a field or has a malformed number; a file name cannot
    // contain spaces.
    while (manifest >> fixture.file >> fixture.frequency >> fixture.seconds) {
        fixtures.push_back(fixture);
    }
    return fixtures;
}

namespace {

constexpr std::int16_t LOUD_SAMPLE = 100;

// At most one instance may exist, so the old handle must be closed before the name can be created
// again.
HANDLE make_pipe_instance(const std::string& name) {
    return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                            1 << 16, 1 << 16, 0, nullptr);
}

}  // namespace

struct PipeOutput::Served {
    std::string name;
    std::atomic<bool> present;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // Auto-reset: a signal set before the wait begins is kept, so a give_back() between the flag
    // check and the wait is not lost.
    HANDLE given_back = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> last_loud{0};
};

PipeOutput::PipeOutput(bool present, bool paced)
    : served_(new Served{"\\\\.\\pipe\\zyn-test-output-" + std::to_string(GetCurrentProcessId()),
                         present}) {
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

// Only lowers the flag; a read already waiting in serve() must return before the pipe is closed.
void PipeOutput::take_away() { served_->present.store(false); }

void PipeOutput::give_back() {
    // The flag goes up before the event: a thread woken first would see it still down, and wait
    // again with the signal used up.
    served_->present.store(true);
    SetEvent(served_->given_back);
}

std::uint64_t PipeOutput::frames() const { return served_->frames.load(); }

std::uint64_t PipeOutput::last_loud_frame() const { return served_->last_loud.load(); }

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
        // ERROR_PIPE_CONNECTED means that the client opened the pipe before this call, which is as
        // good as a connection.
        if (!ConnectNamedPipe(served.pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            Sleep(10);
            continue;
        }
        // The driver writes whole periods, so reads stay on frame bounds.
        DWORD read = 0;
        while (served.present.load() &&
               ReadFile(served.pipe, samples.data(), samples.size() * 2, &read, nullptr)) {
            const std::uint64_t first = served.frames.load();
            // Scans backwards, so the first hit is the last loud sample. Two samples make a frame:
            // with first at 1000, sample 7 gives frame 1003.
            for (DWORD i = read / 2; i-- > 0;) {
                if (samples[i] > LOUD_SAMPLE || samples[i] < -LOUD_SAMPLE) {
                    served.last_loud.store(first + i / 2);
                    break;
                }
            }
            // Stored after last_loud, so whoever sees the new count also finds the loud position
            // from the same read.
            served.frames.store(first + read / 4);
        }
        DisconnectNamedPipe(served.pipe);
        CloseHandle(served.pipe);
        served.pipe = INVALID_HANDLE_VALUE;
    }
}

}  // namespace test
