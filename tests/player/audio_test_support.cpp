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
    while (manifest >> fixture.file >> fixture.frequency >> fixture.seconds) {
        fixtures.push_back(fixture);
    }
    return fixtures;
}

}  // namespace test
