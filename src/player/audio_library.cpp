// The audio library's nine operations on SDL2 and SDL2_mixer: one output
// device opened by BASS_Init, streams decoded as SDL_mixer "music" (read from
// the file as it plays), one stream sounding at a time.
#include "player/audio_library.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// 2.4, as the high 16 bits; the low ones are ours.
constexpr std::uint32_t LIBRARY_VERSION = 0x02040000;
constexpr std::uint32_t MAX_STREAM_VOLUME = 10000;
// Frames per device period: about 46 ms at 44.1 kHz.
constexpr int DEVICE_PERIOD_FRAMES = 2048;

struct Stream {
    Mix_Music* music = nullptr;
    SDL_RWops* file = nullptr;  // read by `music` until it is freed
};

struct AudioOutput {
    // Set once by BASS_Init; the package hook may pause before that.
    std::atomic<SDL_AudioDeviceID> device{0};
    std::mutex lock;  // the fields below, across threads
    std::unordered_map<AudioHandle, Stream> streams;
    AudioHandle last_handle = 0;
    AudioHandle sounding = 0;  // the stream last given to the mixer
    std::uint32_t stream_volume = MAX_STREAM_VOLUME;
};

AudioOutput output;

int mixer_volume(std::uint32_t stream_volume) {
    return static_cast<int>((stream_volume * MIX_MAX_VOLUME + MAX_STREAM_VOLUME / 2) /
                            MAX_STREAM_VOLUME);
}

// SDL_mixer keeps the id of the device it opens to itself; ours is the only
// one open, so it is the one that runs.
SDL_AudioDeviceID find_open_device() {
    for (SDL_AudioDeviceID id = 1; id <= 16; ++id) {
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) {
            return id;
        }
    }
    return 0;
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

// The decoder an extension names. SDL_mixer's content detection knows MPEG
// layer III only; layers I and II decode with the same decoder when asked.
Mix_MusicType type_of_extension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) {
        return MUS_NONE;
    }
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "mp1" || extension == "mp2" || extension == "mp3") {
        return MUS_MP3;
    }
    if (extension == "wav" || extension == "aif" || extension == "aiff") {
        return MUS_WAV;
    }
    if (extension == "ogg") {
        return MUS_OGG;
    }
    return MUS_NONE;
}

// Content first, so that a file whose extension lies still plays; then the
// decoder of the extension.
Mix_Music* open_music(SDL_RWops* file, const std::string& path) {
    if (Mix_Music* music = Mix_LoadMUSType_RW(file, MUS_NONE, SDL_FALSE)) {
        return music;
    }
    const Mix_MusicType type = type_of_extension(path);
    if (type == MUS_NONE) {
        return nullptr;
    }
    return Mix_LoadMUSType_RW(file, type, SDL_FALSE);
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
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return FALSE;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    const int rate = frequency != 0 ? static_cast<int>(frequency) : 44100;
    if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, DEVICE_PERIOD_FRAMES, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }
    Mix_VolumeMusic(mixer_volume(output.stream_volume));
    output.device.store(find_open_device());
    return output.device.load() != 0;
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
    SDL_RWops* source = utf8.empty() ? nullptr : SDL_RWFromFile(utf8.c_str(), "rb");
    if (source == nullptr) {
        return 0;
    }
    Mix_Music* music = open_music(source, path);
    if (music == nullptr) {
        SDL_RWclose(source);
        return 0;
    }
    std::lock_guard guard(output.lock);
    const AudioHandle handle = new_handle();
    output.streams[handle] = Stream{music, source};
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
    if (Mix_PlayMusic(stream->second.music, 1) != 0) {
        return FALSE;
    }
    output.sounding = handle;
    return TRUE;
}

std::uint32_t BASS_ChannelIsActive(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    if (handle == 0 || handle != output.sounding || !Mix_PlayingMusic()) {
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
    Mix_FreeMusic(stream->second.music);  // stops it first when it sounds
    SDL_RWclose(stream->second.file);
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
