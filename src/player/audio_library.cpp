// The audio library's operations on SDL2 and SDL2_mixer: one output device
// opened by BASS_Init, streams decoded as SDL_mixer "music" (read from the
// file as it plays) within the limits of music_decoder.h, one stream sounding
// at a time, its own volume applied to what the mixer made. A device that SDL
// takes away is closed with the mixer; the streams outlive it at the same
// output format, and the one that sounded resumes at its position.
#include "player/audio_library.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "player/music_decoder.h"
#include "player/music_file.h"
#include "startup/text_encoding.h"

namespace {

// 2.4, as the high 16 bits; the low ones are ours.
constexpr std::uint32_t LIBRARY_VERSION = 0x02040000;
constexpr std::uint32_t MAX_STREAM_VOLUME = 10000;
constexpr int BYTES_PER_FRAME = 4;  // signed 16-bit stereo

// A stream's own volume and the slide under way; the audio thread moves the
// sounding stream's one sample by sample.
struct Volume {
    float level = 1;
    float target = 1;
    std::uint32_t frames_left = 0;  // of the slide
};

struct Stream {
    OpenedMusic music;
    ProgressWatch progress;  // while it sounds
    Volume volume;  // kept here while the stream does not sound
    // It sounded when its output went away; BASS_ChannelPlay goes on there.
    bool waiting_for_output = false;
    double resume_at = 0;  // seconds into the music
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
    // The audio thread takes it inside SDL's lock of the device: nothing is
    // called while it is held.
    std::mutex volume_lock;
    Volume sounding_volume;  // of `sounding`
};

AudioOutput output;

void close_output() {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.device.store(0);
}

int mixer_volume(std::uint32_t stream_volume) {
    return static_cast<int>((stream_volume * MIX_MAX_VOLUME + MAX_STREAM_VOLUME / 2) /
                            MAX_STREAM_VOLUME);
}

void apply_sounding_volume(Sint16* samples, int frames) {
    std::lock_guard guard(output.volume_lock);
    Volume& volume = output.sounding_volume;
    if (volume.frames_left == 0 && volume.level == 1.0f) {
        return;
    }
    for (int frame = 0; frame < frames; ++frame) {
        if (volume.frames_left > 0) {
            volume.level += (volume.target - volume.level) / static_cast<float>(volume.frames_left);
            --volume.frames_left;
        }
        for (int channel = 0; channel < 2; ++channel) {
            Sint16& sample = samples[2 * frame + channel];
            sample = static_cast<Sint16>(std::lrintf(sample * volume.level));
        }
    }
}

void SDLCALL after_mixing(void*, Uint8* bytes, int size) {
    const int frames = size / BYTES_PER_FRAME;
    apply_sounding_volume(reinterpret_cast<Sint16*>(bytes), frames);
    output.frames_mixed.fetch_add(static_cast<std::uint64_t>(frames));
}

// The volume record of a stream: the live one while it sounds. Called with
// output.lock held; `change` runs with volume_lock held when it is the live one.
template <typename Change>
bool change_volume(AudioHandle handle, std::uint32_t attribute, Change change) {
    const auto stream = output.streams.find(handle);
    if (stream == output.streams.end() || attribute != BASS_ATTRIB_VOL) {
        return false;
    }
    if (handle == output.sounding) {
        std::lock_guard guard(output.volume_lock);
        change(output.sounding_volume, true);
    } else {
        change(stream->second.volume, false);
    }
    return true;
}

float volume_level(float value) { return std::clamp(value, 0.0f, 1.0f); }

AudioHandle new_handle() {
    do {
        ++output.last_handle;
    } while (output.last_handle == 0 || output.streams.count(output.last_handle) != 0);
    return output.last_handle;
}

}  // namespace

void (*audio_open_starting)(const char* file) = nullptr;

extern "C" {

std::uint32_t BASS_GetVersion() { return LIBRARY_VERSION; }

BOOL BASS_Init(int device, std::uint32_t frequency, std::uint32_t, HWND, const void*) {
    SDL_ClearError();
    std::lock_guard guard(output.lock);
    if (output.device.load() != 0 || (device != -1 && device != 1)) {
        return FALSE;
    }
    const int rate = frequency != 0 ? static_cast<int>(frequency) : 44100;
    if (audio_open_starting) {
        audio_open_starting(nullptr);
    }
    const SDL_AudioDeviceID opened = open_music_output(rate);
    if (opened == 0) {
        return FALSE;
    }
    output.rate = rate;
    Mix_VolumeMusic(mixer_volume(output.stream_volume));
    Mix_SetPostMix(after_mixing, nullptr);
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
                                  std::uint64_t length, std::uint32_t flags) {
    SDL_ClearError();
    // Whole files named by a path, nothing else.
    if (memory || file == nullptr || offset != 0 || length != 0) {
        return 0;
    }
    const std::wstring path = flags & BASS_UNICODE
                                  ? std::wstring(static_cast<const wchar_t*>(file))
                                  : wide_from_ansi(static_cast<const char*>(file));
    if (output.device.load() == 0) {
        return 0;
    }
    const std::string name = utf8_from_wide(path);
    if (audio_open_starting) {
        audio_open_starting(name.c_str());
    }
    // Decoding the headers can take a while; the output stays free for it.
    const OpenedMusic music = open_music(open_music_file(path.c_str()), name);
    if (music.music == nullptr) {
        return 0;
    }
    std::lock_guard guard(output.lock);
    const AudioHandle handle = new_handle();
    output.streams[handle] = Stream{music, {}, {}};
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
    {
        // Live before the mixer's first sample of it.
        std::lock_guard volume(output.volume_lock);
        if (const auto before = output.streams.find(output.sounding); before != output.streams.end()) {
            before->second.volume = output.sounding_volume;
        }
        output.sounding_volume = stream->second.volume;
    }
    output.sounding = handle;
    Stream& playing = stream->second;
    // Playing once: SDL_mixer's loop count 1.
    if (Mix_PlayMusic(playing.music.music, 1) != 0) {
        output.sounding = 0;
        return FALSE;
    }
    if (std::exchange(playing.waiting_for_output, false) && playing.resume_at > 0) {
        Mix_SetMusicPosition(playing.resume_at);
    }
    begin_sounding(playing.music);
    playing.progress = ProgressWatch{};
    output.sounding_since = output.frames_mixed.load();
    return TRUE;
}

std::uint32_t BASS_ChannelIsActive(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    const auto stream = output.streams.find(handle);
    if (stream == output.streams.end()) {
        return BASS_ACTIVE_STOPPED;
    }
    if (stream->second.waiting_for_output) {
        return BASS_ACTIVE_PAUSED_DEVICE;
    }
    if (handle != output.sounding || !Mix_PlayingMusic()) {
        return BASS_ACTIVE_STOPPED;
    }
    const std::uint64_t sounded = output.frames_mixed.load() - output.sounding_since;
    if (runs_away(stream->second.music, stream->second.progress, sounded, output.rate)) {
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
        std::lock_guard volume(output.volume_lock);
        output.sounding_volume = Volume{};
    }
    return TRUE;
}

BOOL BASS_ChannelSetAttribute(AudioHandle handle, std::uint32_t attribute, float value) {
    std::lock_guard guard(output.lock);
    return change_volume(handle, attribute, [&](Volume& volume, bool) {
        volume = Volume{volume_level(value), volume_level(value), 0};
    });
}

BOOL BASS_ChannelGetAttribute(AudioHandle handle, std::uint32_t attribute, float* value) {
    std::lock_guard guard(output.lock);
    return value != nullptr &&
           change_volume(handle, attribute, [&](Volume& volume, bool) { *value = volume.level; });
}

BOOL BASS_ChannelSlideAttribute(AudioHandle handle, std::uint32_t attribute, float value,
                                std::uint32_t time_ms) {
    std::lock_guard guard(output.lock);
    const std::uint64_t frames = std::uint64_t{time_ms} * static_cast<std::uint64_t>(output.rate) / 1000;
    return change_volume(handle, attribute, [&](Volume& volume, bool sounding) {
        volume.target = volume_level(value);
        volume.frames_left = sounding ? static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 1u << 30)) : 0;
        if (volume.frames_left == 0) {
            volume.level = volume.target;
        }
    });
}

BOOL BASS_ChannelIsSliding(AudioHandle handle, std::uint32_t attribute) {
    std::lock_guard guard(output.lock);
    bool sliding = false;
    change_volume(handle, attribute,
                  [&](Volume& volume, bool) { sliding = volume.frames_left > 0; });
    return sliding;
}

}  // extern "C"

bool audio_output_lost() {
    const SDL_AudioDeviceID device = output.device.load();
    // SDL stops a device it takes away, and says so in the event it posts.
    if (device == 0 || SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) {
        return false;
    }
    std::lock_guard guard(output.lock);
    const auto sounding = output.streams.find(output.sounding);
    if (sounding != output.streams.end() && Mix_PlayingMusic()) {
        Stream& stream = sounding->second;
        stream.waiting_for_output = true;
        stream.resume_at = std::max(0.0, Mix_GetMusicPosition(stream.music.music));
        std::lock_guard volume(output.volume_lock);
        stream.volume = output.sounding_volume;
        output.sounding_volume = Volume{};
    }
    output.sounding = 0;
    close_output();
    return true;
}

AudioTags audio_stream_tags(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    const auto stream = output.streams.find(handle);
    if (stream == output.streams.end()) {
        return {};
    }
    const Mix_Music* music = stream->second.music.music;
    const auto tag = [](const char* text) { return std::string(text ? text : ""); };
    return AudioTags{tag(Mix_GetMusicArtistTag(music)), tag(Mix_GetMusicTitleTag(music))};
}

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
