// The audio library's nine operations on SDL2 and SDL2_mixer: one output
// device opened by BASS_Init, streams decoded as SDL_mixer "music" (read from
// the file as it plays) within the limits of music_decoder.h, one stream
// sounding at a time.
#include "player/audio_library.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include "player/music_decoder.h"

namespace {

// 2.4, as the high 16 bits; the low ones are ours.
constexpr std::uint32_t LIBRARY_VERSION = 0x02040000;
constexpr std::uint32_t MAX_STREAM_VOLUME = 10000;
constexpr int BYTES_PER_FRAME = 4;  // signed 16-bit stereo

struct Stream {
    OpenedMusic music;
    std::uint64_t frames_allowed = 0;  // of sound, before it is stopped
};

struct AudioOutput {
    // Set once by BASS_Init; the package hook may pause before that.
    std::atomic<SDL_AudioDeviceID> device{0};
    // Frames the output has mixed since it opened; it mixes only while it
    // is not held.
    std::atomic<std::uint64_t> frames_mixed{0};
    std::mutex lock;  // the fields below, across threads
    int rate = 0;
    std::unordered_map<AudioHandle, Stream> streams;
    AudioHandle last_handle = 0;
    AudioHandle sounding = 0;  // the stream last given to the mixer
    std::uint64_t sounding_since = 0;  // frames_mixed when it started
    std::uint32_t stream_volume = MAX_STREAM_VOLUME;
};

AudioOutput output;

int mixer_volume(std::uint32_t stream_volume) {
    return static_cast<int>((stream_volume * MIX_MAX_VOLUME + MAX_STREAM_VOLUME / 2) /
                            MAX_STREAM_VOLUME);
}

void SDLCALL count_mixed_frames(void*, Uint8*, int bytes) {
    output.frames_mixed.fetch_add(static_cast<std::uint64_t>(bytes / BYTES_PER_FRAME));
}

// SDL takes UTF-8 file names; ours are in the narrow code page.
std::string narrow_to_utf8(const char* path) {
    const int wide_length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (wide_length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), wide_length);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminating zero
    return utf8;
}

AudioHandle new_handle() {
    do {
        ++output.last_handle;
    } while (output.last_handle == 0 || output.streams.count(output.last_handle) != 0);
    return output.last_handle;
}

}  // namespace

extern "C" {

std::uint32_t BASS_GetVersion() { return LIBRARY_VERSION; }

BOOL BASS_Init(int device, std::uint32_t frequency, std::uint32_t, HWND, const void*) {
    SDL_ClearError();
    std::lock_guard guard(output.lock);
    if (output.device.load() != 0 || (device != -1 && device != 1)) {
        return FALSE;
    }
    const int rate = frequency != 0 ? static_cast<int>(frequency) : 44100;
    const SDL_AudioDeviceID opened = open_music_output(rate);
    if (opened == 0) {
        return FALSE;
    }
    output.rate = rate;
    Mix_VolumeMusic(mixer_volume(output.stream_volume));
    Mix_SetPostMix(count_mixed_frames, nullptr);
    output.device.store(opened);
    return TRUE;
}

BOOL BASS_SetConfig(std::uint32_t option, std::uint32_t value) {
    if (option != BASS_CONFIG_GVOL_STREAM || value > MAX_STREAM_VOLUME) {
        return FALSE;
    }
    std::lock_guard guard(output.lock);
    output.stream_volume = value;
    Mix_VolumeMusic(mixer_volume(value));
    return TRUE;
}

BOOL BASS_Pause() {
    const SDL_AudioDeviceID device = output.device.load();
    if (device == 0) {
        return FALSE;
    }
    SDL_PauseAudioDevice(device, 1);
    return TRUE;
}

BOOL BASS_Start() {
    const SDL_AudioDeviceID device = output.device.load();
    if (device == 0) {
        return FALSE;
    }
    SDL_PauseAudioDevice(device, 0);
    return TRUE;
}

AudioHandle BASS_StreamCreateFile(BOOL memory, const void* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t) {
    SDL_ClearError();
    // Whole files named by a narrow path, nothing else.
    if (memory || file == nullptr || offset != 0 || length != 0) {
        return 0;
    }
    const std::string path = static_cast<const char*>(file);
    if (output.device.load() == 0) {
        return 0;
    }
    // Decoding the headers can take a while; the output stays free for it.
    const std::string utf8 = narrow_to_utf8(path.c_str());
    const OpenedMusic music =
        open_music(utf8.empty() ? nullptr : SDL_RWFromFile(utf8.c_str(), "rb"), path);
    if (music.music == nullptr) {
        return 0;
    }
    std::lock_guard guard(output.lock);
    const AudioHandle handle = new_handle();
    const double seconds_allowed = playing_time_limit(music.seconds);
    output.streams[handle] = Stream{music, static_cast<std::uint64_t>(seconds_allowed * output.rate)};
    return handle;
}

BOOL BASS_ChannelPlay(AudioHandle handle, BOOL restart) {
    SDL_ClearError();
    std::lock_guard guard(output.lock);
    const auto stream = output.streams.find(handle);
    if (stream == output.streams.end()) {
        return FALSE;
    }
    if (handle == output.sounding && Mix_PlayingMusic() && !restart) {
        return TRUE;
    }
    // Playing once: SDL_mixer's loop count 1.
    if (Mix_PlayMusic(stream->second.music.music, 1) != 0) {
        return FALSE;
    }
    output.sounding = handle;
    output.sounding_since = output.frames_mixed.load();
    return TRUE;
}

std::uint32_t BASS_ChannelIsActive(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    if (handle == 0 || handle != output.sounding || !Mix_PlayingMusic()) {
        return BASS_ACTIVE_STOPPED;
    }
    // A stream that sounds far longer than it says it lasts is stopped.
    if (output.frames_mixed.load() - output.sounding_since > output.streams[handle].frames_allowed) {
        Mix_HaltMusic();
        return BASS_ACTIVE_STOPPED;
    }
    return SDL_GetAudioDeviceStatus(output.device.load()) == SDL_AUDIO_PAUSED ? BASS_ACTIVE_PAUSED
                                                                       : BASS_ACTIVE_PLAYING;
}

BOOL BASS_StreamFree(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    const auto stream = output.streams.find(handle);
    if (stream == output.streams.end()) {
        return FALSE;
    }
    free_music(stream->second.music);  // stops it first when it sounds
    output.streams.erase(stream);
    if (output.sounding == handle) {
        output.sounding = 0;
    }
    return TRUE;
}

}  // extern "C"

std::size_t audio_stream_count() {
    std::lock_guard guard(output.lock);
    return output.streams.size();
}

std::string audio_error_reason() {
    const std::string reason = SDL_GetError();
    return reason.empty() ? "no reason given" : reason;
}

std::string audio_output_description() {
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    if (output.device.load() == 0 || !Mix_QuerySpec(&rate, &format, &channels)) {
        return "none";
    }
    char* name = nullptr;
    SDL_AudioSpec spec{};
    const bool named = SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name != nullptr;
    const std::string device = named ? name : "the default device";
    SDL_free(name);
    const char* driver = SDL_GetCurrentAudioDriver();
    return "\"" + device + "\" through " + (driver ? driver : "?") + ", " +
           std::to_string(rate) + " Hz, " + std::to_string(SDL_AUDIO_BITSIZE(format)) + "-bit " +
           (SDL_AUDIO_ISFLOAT(format) ? "float" : "integer") + ", " + std::to_string(channels) +
           (channels == 1 ? " channel" : " channels");
}
