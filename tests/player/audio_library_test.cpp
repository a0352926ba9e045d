#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "config/music_scan.h"
#include "player/audio_library.h"
#include "player/audio_test_support.h"
#include "player/music_decoder.h"
#include "startup/text_encoding.h"
#include "support/file_system_stand_in.h"
#include "support/test_support.h"

// SDL_mixer's music mixer: what the output's callback runs for the music.
extern "C" void SDLCALL music_mixer(void* unused, Uint8* stream, int length);

namespace {

constexpr std::uint32_t STREAM_FLAGS = BASS_STREAM_PRESCAN | BASS_SAMPLE_FLOAT;
constexpr int PERIOD_FRAMES = 2048;
constexpr int BYTES_PER_FRAME = 4;  // the output's signed 16-bit stereo

// By its wide path, as the player opens its tracks.
AudioHandle open_stream(const std::filesystem::path& file) {
    return BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, STREAM_FLAGS | BASS_UNICODE);
}

struct AudioLibraryTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)); }
    void TearDown() override { EXPECT_EQ(audio_stream_count(), 0u); }
};

TEST(AudioLibrary, ReportsVersionTwoFour) { EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u); }

TEST(AudioLibrary, DoesNothingBeforeItIsInitialised) {
    EXPECT_FALSE(BASS_Pause());
    EXPECT_FALSE(BASS_Start());
    EXPECT_EQ(open_stream(test::audio_folder() / test::audio_fixtures().at(0).file), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(0), BASS_ACTIVE_STOPPED);
}

TEST(AudioLibrary, FailsToInitialiseWithoutAnAudioDevice) {
    SetEnvironmentVariableA("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(open_stream(test::audio_folder() / test::audio_fixtures().at(0).file), 0u);
}

TEST_F(AudioLibraryTest, OpensTheDefaultOutputOnce) {
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
}

TEST_F(AudioLibraryTest, DecodesAndPlaysEveryFormat) {
    const auto fixtures = test::audio_fixtures();
    ASSERT_GE(fixtures.size(), 12u);
    for (const auto& fixture : fixtures) {
        const AudioHandle stream = open_stream(test::audio_folder() / fixture.file);
        ASSERT_NE(stream, 0u) << fixture.file;
        EXPECT_TRUE(BASS_ChannelPlay(stream, FALSE)) << fixture.file;
        EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING) << fixture.file;
        EXPECT_TRUE(BASS_StreamFree(stream));
        EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED) << fixture.file;
    }
}

TEST_F(AudioLibraryTest, GivesTheTagsOfEveryFormatThatCarriesThem) {
    for (const char* file : {"tagged.mp3", "tagged.ogg", "tagged.wav", "tagged.flac",
                             "tagged.opus"}) {
        const AudioHandle stream = open_stream(test::audio_folder() / file);
        ASSERT_NE(stream, 0u) << file;
        const AudioTags tags = audio_stream_tags(stream);
        EXPECT_EQ(tags.artist, "Tag Band") << file;
        EXPECT_EQ(tags.title, "Tagged Titl\xC3\xA9") << file;
        EXPECT_TRUE(BASS_StreamFree(stream));
        EXPECT_EQ(audio_stream_tags(stream).title, "") << file;
    }
    const AudioHandle untagged =
        open_stream(test::audio_folder() / test::audio_fixtures().at(0).file);
    EXPECT_EQ(audio_stream_tags(untagged).title, "");
    EXPECT_TRUE(BASS_StreamFree(untagged));
}

// Any name, by its wide path; and while it plays a tag editor may rewrite the
// file, and the player may delete it.
TEST_F(AudioLibraryTest, OpensFilesOfAnyNameAndSharesThemWhileTheyPlay) {
    test::TempFolder folder;
    const std::filesystem::path file = folder.path / L"\u8868 \u0416 \U0001F3B5.wav";
    test::write_tone_wav(file, 2);
    const AudioHandle stream = open_stream(file);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    const HANDLE editor = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(editor, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(editor);
    EXPECT_TRUE(DeleteFileW(file.c_str())) << GetLastError();
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_StreamFree(stream));

    // Without the flag, a path in the ANSI code page.
    const std::filesystem::path western = folder.path / L"J\u00F6rg.wav";
    test::write_tone_wav(western, 0.5);
    const std::string ansi = ansi_from_wide(western.wstring());
    const AudioHandle by_ansi = BASS_StreamCreateFile(FALSE, ansi.c_str(), 0, 0, STREAM_FLAGS);
    EXPECT_NE(by_ansi, 0u);
    EXPECT_TRUE(BASS_StreamFree(by_ansi));
}

// Windows refuses paths of 260 characters or more without the long form: a
// track deep in the music folder opens all the same, by the path the player
// forms for it.
TEST_F(AudioLibraryTest, OpensATrackPastThePathLimit) {
    test::TempFolder folder;
    std::filesystem::path deep = folder.path;
    for (int level = 0; level < 5; ++level) {
        deep /= std::wstring(60, L'd') + std::to_wstring(level);
    }
    std::filesystem::create_directories(deep);
    const std::filesystem::path file = deep / L"Band - Song.wav";
    test::write_tone_wav(file, 0.5);
    ASSERT_GT(file.wstring().size(), 300u);
    test::FileSystemRules rules;
    rules.path_limit = true;
    test::FileSystemStandIn stand_in(rules);
    const AudioHandle stream =
        BASS_StreamCreateFile(FALSE, track_file_path(utf8_from_wide(file.wstring())).c_str(), 0,
                              0, STREAM_FLAGS | BASS_UNICODE);
    EXPECT_NE(stream, 0u) << audio_error_reason();
    EXPECT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(AudioLibraryTest, AStreamIsActiveUntilItsEndAndHeldWhileTheOutputIs) {
    test::TempFolder folder;
    test::write_tone_wav(folder.path / "short.wav", 0.4);
    const AudioHandle stream = open_stream(folder.path / "short.wav");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Pause());
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    // Held well past its length: it has not moved on.
    Sleep(1000);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    ASSERT_TRUE(BASS_Start());
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(test::wait_until([&] { return BASS_ChannelIsActive(stream) == 0; }, 5000));
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(AudioLibraryTest, PlayingASecondStreamStopsTheFirst) {
    test::TempFolder folder;
    test::write_tone_wav(folder.path / "a.wav", 2);
    test::write_tone_wav(folder.path / "b.wav", 2);
    const AudioHandle a = open_stream(folder.path / "a.wav");
    const AudioHandle b = open_stream(folder.path / "b.wav");
    ASSERT_TRUE(a != 0 && b != 0 && a != b);
    EXPECT_TRUE(BASS_ChannelPlay(a, FALSE));
    EXPECT_TRUE(BASS_ChannelPlay(a, FALSE));  // already playing: goes on
    EXPECT_TRUE(BASS_ChannelPlay(b, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(a), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelIsActive(b), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_StreamFree(a));
    EXPECT_EQ(BASS_ChannelIsActive(b), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_StreamFree(b));
}

float volume_of(AudioHandle stream) {
    float level = -1;
    EXPECT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &level));
    return level;
}

// The output moves a slide as it plays the stream, to the value asked for:
// not before, not while it is held, and a stream that does not sound takes
// the value at once.
TEST_F(AudioLibraryTest, AStreamsVolumeSlidesAsTheOutputPlaysIt) {
    test::TempFolder folder;
    test::write_tone_wav(folder.path / "a.wav", 10);
    test::write_tone_wav(folder.path / "b.wav", 10);
    const AudioHandle a = open_stream(folder.path / "a.wav");
    const AudioHandle b = open_stream(folder.path / "b.wav");
    ASSERT_TRUE(a != 0 && b != 0);
    EXPECT_EQ(volume_of(a), 1.0f);

    EXPECT_TRUE(BASS_ChannelSlideAttribute(b, BASS_ATTRIB_VOL, 0.25f, 500));
    EXPECT_FALSE(BASS_ChannelIsSliding(b, BASS_ATTRIB_VOL));
    EXPECT_EQ(volume_of(b), 0.25f);

    ASSERT_TRUE(BASS_ChannelPlay(a, FALSE));
    EXPECT_TRUE(BASS_ChannelSlideAttribute(a, BASS_ATTRIB_VOL, 0, 400));
    EXPECT_TRUE(BASS_ChannelIsSliding(a, BASS_ATTRIB_VOL));
    ASSERT_TRUE(test::wait_until([&] { return volume_of(a) < 0.9f; }, 2000));
    ASSERT_TRUE(BASS_Pause());
    const float held_at = volume_of(a);
    Sleep(600);
    EXPECT_EQ(volume_of(a), held_at);
    EXPECT_TRUE(BASS_ChannelIsSliding(a, BASS_ATTRIB_VOL));
    ASSERT_TRUE(BASS_Start());
    EXPECT_TRUE(test::wait_until([&] { return !BASS_ChannelIsSliding(a, BASS_ATTRIB_VOL); }, 3000));
    EXPECT_EQ(volume_of(a), 0.0f);

    // Set at once, within 0 to 1; the stream played next keeps its own.
    EXPECT_TRUE(BASS_ChannelSetAttribute(a, BASS_ATTRIB_VOL, 7));
    EXPECT_EQ(volume_of(a), 1.0f);
    ASSERT_TRUE(BASS_ChannelPlay(b, FALSE));
    EXPECT_EQ(volume_of(b), 0.25f);
    EXPECT_FALSE(BASS_ChannelSetAttribute(b, 1, 0.5f));
    EXPECT_FALSE(BASS_ChannelSlideAttribute(12345, BASS_ATTRIB_VOL, 0, 100));
    EXPECT_FALSE(BASS_ChannelIsSliding(0, BASS_ATTRIB_VOL));
    EXPECT_TRUE(BASS_StreamFree(a));
    EXPECT_TRUE(BASS_StreamFree(b));
    EXPECT_FALSE(BASS_ChannelSetAttribute(a, BASS_ATTRIB_VOL, 0.5f));
}

TEST_F(AudioLibraryTest, RefusesWhatItCannotDecodeWithoutLeakingAStream) {
    test::TempFolder folder;
    const auto& audio = test::audio_folder();
    const std::string wav = test::read_file(audio / "wav_s16_44100_stereo.wav");
    const std::string mp3 = test::read_file(audio / "mp3_44100_stereo.mp3");
    const std::string ogg = test::read_file(audio / "ogg_44100_stereo.ogg");
    std::string noise(20000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
    }
    struct Case {
        std::string name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.mp3", ""},
        {"empty.wav", ""},
        {"noise.mp3", noise},
        {"noise.ogg", noise},
        {"noise.wav", noise},
        {"header only.wav", wav.substr(0, 44)},
        {"riff but garbage.wav", "RIFF" + noise},
        {"truncated.wav", wav.substr(0, wav.size() / 3)},
        {"truncated.mp3", mp3.substr(0, mp3.size() / 3)},
        {"truncated.ogg", ogg.substr(0, ogg.size() / 3)},
        {"cut in the header.ogg", ogg.substr(0, 100)},
        {"ogg inside.wav", ogg},
        {"wav inside.mp3", wav},
        {"mp3 inside.ogg", mp3},
    };
    for (const Case& c : cases) {
        test::write_file(folder.path / c.name, c.bytes);
        const AudioHandle stream = open_stream(folder.path / c.name);
        if (stream == 0) {
            EXPECT_NE(audio_error_reason(), "no reason given") << c.name;
        }
        // Either refused, or it plays what is there and ends.
        if (stream != 0 && BASS_ChannelPlay(stream, FALSE)) {
            EXPECT_TRUE(test::wait_until([&] { return BASS_ChannelIsActive(stream) == 0; }, 5000))
                << c.name;
        }
        if (stream != 0) {
            EXPECT_TRUE(BASS_StreamFree(stream)) << c.name;
        }
        EXPECT_EQ(audio_stream_count(), 0u) << c.name;
    }
    // A file whose extension lies plays when its content is known.
    for (const char* name : {"ogg inside.wav", "wav inside.mp3", "mp3 inside.ogg"}) {
        const AudioHandle stream = open_stream(folder.path / name);
        EXPECT_NE(stream, 0u) << name;
        BASS_StreamFree(stream);
    }
    EXPECT_EQ(open_stream(folder.path / "vanished.mp3"), 0u);
}

TEST_F(AudioLibraryTest, TakesSampleRatesFrom8To384KilohertzOnly) {
    test::TempFolder folder;
    for (const int rate : {1, 4000, 7999, 8000, 384000, 384001, 6000000}) {
        const auto file = folder.path / ("rate " + std::to_string(rate) + ".wav");
        test::write_tone_wav(file, 400.0 / rate, 440, rate);  // 400 frames
        const AudioHandle stream = open_stream(file);
        EXPECT_EQ(stream != 0, rate >= 8000 && rate <= 384000) << rate;
        BASS_StreamFree(stream);
    }
}

// A FLAC file of one frame of silence: STREAMINFO with `rate` and
// `total_samples`, and one frame of 4096 samples that takes both from it.
std::string flac_file(std::uint32_t rate, std::uint64_t total_samples) {
    const auto crc8 = [](const std::string& bytes) {
        std::uint8_t crc = 0;
        for (const unsigned char byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
            }
        }
        return static_cast<char>(crc);
    };
    const auto crc16 = [](const std::string& bytes) {
        std::uint16_t crc = 0;
        for (const unsigned char byte : bytes) {
            crc ^= static_cast<std::uint16_t>(byte << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
            }
        }
        return crc;
    };
    const auto big_endian = [](std::uint64_t value, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return out;
    };
    constexpr std::uint64_t BLOCK = 4096;
    std::string flac = "fLaC";
    flac += big_endian(0x80000022, 4);  // the last block: STREAMINFO of 34 bytes
    flac += big_endian(BLOCK, 2) + big_endian(BLOCK, 2) + big_endian(0, 6);
    // Rate (20 bits), channels - 1, bits per sample - 1 (16), total samples (36 bits).
    flac += big_endian((std::uint64_t{rate} << 44) | (std::uint64_t{15} << 36) | total_samples, 8);
    flac += std::string(16, '\0');  // no MD5 signature
    // A fixed-blocksize frame: the size follows in 16 bits, rate and sample
    // size from STREAMINFO, one channel whose subframe is a constant 0.
    std::string frame = "\xFF\xF8\x70";
    frame += '\0';
    frame += '\0';
    frame += big_endian(BLOCK - 1, 2);
    frame += crc8(frame);
    frame += std::string(3, '\0');
    frame += big_endian(crc16(frame), 2);
    return flac + frame;
}

// FLAC within the limits every decoder keeps: a rate from 8 to 384 kHz. The
// length it declares refuses nothing: unknown (0), as a file written as a
// stream leaves it, or more than a day. A refusal says why.
TEST_F(AudioLibraryTest, FlacKeepsTheDecodersLimits) {
    test::TempFolder folder;
    const struct {
        std::uint32_t rate;
        std::uint64_t total_samples;
        bool plays;
    } cases[] = {
        {8000, 4096, true},          {7999, 4096, false},           {384000, 4096, true},
        {384001, 4096, false},       {655350, 4096, false},         {44100, 0, true},
        {8000, 8000 * 86400, true},  {8000, 8000 * 86400 + 1, true},
        {44100, std::uint64_t{44100} * 86400 * 30, true},
    };
    for (const auto& c : cases) {
        const auto file = folder.path / ("limits " + std::to_string(c.rate) + " " +
                                         std::to_string(c.total_samples) + ".flac");
        test::write_file(file, flac_file(c.rate, c.total_samples));
        const AudioHandle stream = open_stream(file);
        EXPECT_EQ(stream != 0, c.plays) << c.rate << " Hz, " << c.total_samples << " samples";
        if (stream == 0) {
            EXPECT_NE(audio_error_reason(), "no reason given") << c.rate << " Hz";
        }
        BASS_StreamFree(stream);
    }
}

// A WAVE file of a tone's samples (16-bit stereo at 44.1 kHz), with its
// first four bytes, the chunks before its data and the data chunk's size
// given.
std::string wave_file(const std::string& magic, const std::string& before_data,
                      std::uint32_t data_size, double seconds) {
    const auto le32 = [](std::uint32_t value) {
        return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    };
    const std::string fmt = std::string("fmt ") + le32(16) +
                            std::string("\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00", 16);
    std::string samples;
    const int frames = static_cast<int>(seconds * 44100);
    for (int i = 0; i < frames; ++i) {
        const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / 44100));
        for (int channel = 0; channel < 2; ++channel) {
            samples += static_cast<char>(value & 0xFF);
            samples += static_cast<char>(value >> 8);
        }
    }
    const std::string body = "WAVE" + before_data + fmt + "data" + le32(data_size) + samples;
    return magic + le32(magic == "RIFF" ? static_cast<std::uint32_t>(body.size()) : 0xFFFFFFFF) +
           body;
}

// WAVE files as recorders and editors leave them, each played whole: a
// recording never finished, whose data chunk still declares no bytes;
// empty chunks before the data; and RF64 (and BW64), the form of WAVE files
// over 4 GB, whose sizes are in its "ds64" chunk.
TEST_F(AudioLibraryTest, PlaysWaveFilesAsRecordersLeaveThem) {
    const auto le64 = [](std::uint64_t value) {
        std::string bytes;
        for (int i = 0; i < 8; ++i) {
            bytes += static_cast<char>(value >> (8 * i));
        }
        return bytes;
    };
    const double seconds = 0.5;
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(seconds * 44100) * 4;
    const std::string ds64 = std::string("ds64\x1C\x00\x00\x00", 8) + le64(0) + le64(data_bytes) +
                             le64(data_bytes / 4) + std::string(4, '\0');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a data chunk that declares no bytes", wave_file("RIFF", "", 0, seconds)},
        {"empty chunks before the data",
         wave_file("RIFF", std::string("fact\0\0\0\0JUNK\0\0\0\0", 16), data_bytes, seconds)},
        {"RF64", wave_file("RF64", ds64, 0xFFFFFFFF, seconds)},
        {"BW64", wave_file("BW64", ds64, 0xFFFFFFFF, seconds)},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        const auto file = folder.path / (std::string(c.what) + ".wav");
        test::write_file(file, c.bytes);
        const std::string path = file.string();
        OpenedMusic music = open_music(SDL_RWFromFile(path.c_str(), "rb"), path);
        if (music.music == nullptr) {
            ADD_FAILURE() << c.what << ": " << SDL_GetError();
            continue;
        }
        EXPECT_NEAR(music.seconds, seconds, 0.01) << c.what;
        free_music(music);
        // Not by its name: by its content.
        const auto unnamed = folder.path / (std::string(c.what) + ".audio");
        test::write_file(unnamed, c.bytes);
        const AudioHandle stream = open_stream(unnamed);
        EXPECT_NE(stream, 0u) << c.what << ": " << audio_error_reason();
        EXPECT_TRUE(BASS_ChannelPlay(stream, FALSE)) << c.what;
        EXPECT_TRUE(test::wait_until(
            [&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED; }, 10000))
            << c.what;
        BASS_StreamFree(stream);
    }
}

// An MP3 file without a Xing header whose first frames have a low bit rate:
// mpg123 reckons its length from them and the file's size. Made longer by a
// stretch the file system does not store, it would last over a day at that
// rate (more samples than mpg123's 32-bit count holds: it then declares no
// length at all), and it plays.
TEST_F(AudioLibraryTest, AnMp3ThatDeclaresMoreThanADayPlays) {
    test::TempFolder folder;
    const auto file = folder.path / "rate rises.mp3";
    std::filesystem::copy_file(test::audio_folder() / "rate_rises.mp3", file);
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    size.QuadPart = 400ll << 20;
    ASSERT_TRUE(SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) && SetEndOfFile(handle));
    CloseHandle(handle);
    const std::string path = file.string();
    OpenedMusic music = open_music(SDL_RWFromFile(path.c_str(), "rb"), path);
    ASSERT_NE(music.music, nullptr) << SDL_GetError();
    std::cout << "declares " << music.seconds << " s\n";
    free_music(music);
    const AudioHandle stream = open_stream(file);
    ASSERT_NE(stream, 0u) << audio_error_reason();
    EXPECT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_StreamFree(stream));
}

// What the audio library never asks for, to show the bound on reading: a
// decoder asked to replay its file for ever reads it twice, and what the
// allowance holds, then meets its end. The output is held and the test
// mixes the music itself, period by period.
TEST_F(AudioLibraryTest, ADecoderReadsItsFileTwiceAtMost) {
    test::TempFolder folder;
    test::write_tone_wav(folder.path / "tone.wav", 0.5);
    const std::string path = (folder.path / "tone.wav").string();
    OpenedMusic music = open_music(SDL_RWFromFile(path.c_str(), "rb"), path);
    ASSERT_NE(music.music, nullptr);
    EXPECT_NEAR(music.seconds, 0.5, 0.01);
    ASSERT_TRUE(BASS_Pause());
    ASSERT_EQ(Mix_PlayMusic(music.music, -1), 0);
    std::vector<Uint8> period(PERIOD_FRAMES * BYTES_PER_FRAME);
    int periods = 0;
    while (Mix_PlayingMusic() && periods < 100000) {
        music_mixer(nullptr, period.data(), static_cast<int>(period.size()));
        ++periods;
    }
    const double heard = static_cast<double>(periods) * PERIOD_FRAMES / 44100;
    const double bytes_per_second = 44100.0 * BYTES_PER_FRAME;
    const double file_bytes = 44 + 0.5 * bytes_per_second;
    EXPECT_GT(heard, READ_PASSES * 0.5);
    EXPECT_LT(heard, (READ_PASSES * file_bytes + READ_ALLOWANCE_BYTES) / bytes_per_second + 0.1);
    free_music(music);
}

// A stream looped for ever goes back over its file: from the end of the first
// pass the file no longer advances, and half a minute of sound later it runs
// away. Until then it does not. The output is held and the test mixes the
// music itself.
TEST_F(AudioLibraryTest, AStreamWhoseFileNoLongerAdvancesRunsAway) {
    constexpr double TONE_SECONDS = 30;
    test::TempFolder folder;
    test::write_tone_wav(folder.path / "tone.wav", TONE_SECONDS);
    const std::string path = (folder.path / "tone.wav").string();
    OpenedMusic music = open_music(SDL_RWFromFile(path.c_str(), "rb"), path);
    ASSERT_NE(music.music, nullptr);
    ASSERT_TRUE(BASS_Pause());
    ASSERT_EQ(Mix_PlayMusic(music.music, -1), 0);
    begin_sounding(music);
    ProgressWatch watch;
    std::vector<Uint8> period(PERIOD_FRAMES * BYTES_PER_FRAME);
    std::uint64_t frames = 0;
    while (!runs_away(music, watch, frames, 44100) && Mix_PlayingMusic() && frames < 44100 * 600) {
        music_mixer(nullptr, period.data(), static_cast<int>(period.size()));
        frames += PERIOD_FRAMES;
    }
    EXPECT_NEAR(static_cast<double>(frames) / 44100, TONE_SECONDS + MAX_SECONDS_WITHOUT_PROGRESS,
                0.5);
    free_music(music);
}

// MP3 files that declare far less than they hold, as a read of mpg123's
// length shows: two files joined into one (the first one's Info frame
// declares its own 15 s), and a file without a Xing header whose loud first
// frames have a far higher bitrate than the rest.
struct LongerThanDeclared {
    const char* file;
    double seconds;
};

void PrintTo(const LongerThanDeclared& music, std::ostream* out) { *out << music.file; }

// Each plays to its end, heard as fast as the process can mix it: SDL's disk
// driver writes into a pipe that the test reads.
struct MusicLongerThanItDeclares : ::testing::TestWithParam<LongerThanDeclared> {
    test::PipeOutput output{true, false};
    void SetUp() override { ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)); }
};

TEST_P(MusicLongerThanItDeclares, PlaysToItsEnd) {
    const auto file = test::audio_folder() / GetParam().file;
    const std::string path = file.string();
    OpenedMusic music = open_music(SDL_RWFromFile(path.c_str(), "rb"), path);
    ASSERT_NE(music.music, nullptr);
    std::cout << "declares " << music.seconds << " s, holds " << GetParam().seconds << " s\n";
    EXPECT_LT(music.seconds, GetParam().seconds / 2);
    free_music(music);

    const AudioHandle stream = open_stream(file);
    const std::uint64_t start = output.frames();
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_TRUE(test::wait_until(
        [&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED; }, 120000));
    EXPECT_TRUE(BASS_StreamFree(stream));
    const double heard = static_cast<double>(output.last_loud_frame() - start) / 44100;
    EXPECT_NEAR(heard, GetParam().seconds, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Mp3, MusicLongerThanItDeclares,
                         ::testing::Values(LongerThanDeclared{"joined.mp3", 75},
                                           LongerThanDeclared{"loud_then_quiet.mp3", 63}),
                         [](const auto& info) {
                             const std::string file = info.param.file;
                             return file.substr(0, file.find('.'));
                         });

// SDL's own write fails (the pipe's reader went): SDL stops the device and
// reports it removed. The stream waits, and goes on where it stopped once an
// output is opened again.
TEST(AudioLibrary, ALostOutputKeepsTheStreamWhichGoesOnWhereItStopped) {
    constexpr double TONE_SECONDS = 3;
    test::PipeOutput output;
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    test::TempFolder folder;
    test::write_tone_wav(folder.path / "tone.wav", TONE_SECONDS);
    const AudioHandle stream = open_stream(folder.path / "tone.wav");
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    ASSERT_TRUE(test::wait_until([&] { return output.last_loud_frame() > 0; }, 5000));
    const std::uint64_t start = output.frames();
    ASSERT_TRUE(test::wait_until([&] { return output.last_loud_frame() > start + 44100; }, 5000));

    EXPECT_FALSE(audio_output_lost());
    output.take_away();
    ASSERT_TRUE(test::wait_until([] { return audio_output_lost(); }, 5000));
    EXPECT_FALSE(audio_output_lost());  // closed: once
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED_DEVICE);
    EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(open_stream(folder.path / "tone.wav"), 0u);
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));  // no device yet

    output.give_back();
    ASSERT_TRUE(test::wait_until([] { return BASS_Init(-1, 44100, 0, nullptr, nullptr); }, 5000));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED_DEVICE);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(test::wait_until([&] { return BASS_ChannelIsActive(stream) == 0; }, 10000));
    const double heard = static_cast<double>(output.last_loud_frame() - start) / 44100;
    EXPECT_NEAR(heard, TONE_SECONDS, 0.5);
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(AudioLibraryTest, RejectsBadArguments) {
    const std::string path = (test::audio_folder() / test::audio_fixtures().at(0).file).string();
    EXPECT_EQ(BASS_StreamCreateFile(TRUE, path.c_str(), 0, 0, STREAM_FLAGS), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, nullptr, 0, 0, STREAM_FLAGS), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 100, 0, STREAM_FLAGS), 0u);
    EXPECT_FALSE(BASS_ChannelPlay(0, FALSE));
    EXPECT_FALSE(BASS_ChannelPlay(12345, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(0), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_StreamFree(0));
    const AudioHandle stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, STREAM_FLAGS);
    EXPECT_TRUE(BASS_StreamFree(stream));
    EXPECT_FALSE(BASS_StreamFree(stream));
    EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE));
}

TEST(AudioLibrary, TakesStreamVolumesFromZeroTo10000Only) {
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 0));
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 10000));
    EXPECT_FALSE(BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 10001));
    EXPECT_FALSE(BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<std::uint32_t>(-100)));
    EXPECT_FALSE(BASS_SetConfig(1, 100));
}

}  // namespace
