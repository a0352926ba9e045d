// The audio library's operations on SDL2 and SDL2_mixer: one output device
// opened by BASS_Init, and streams decoded from SDL_mixer "music" within the
// limits of music_decoder.h. Each stream has a thread of its own that decodes
// it ahead into a ring (decode_ahead.h); the output's callback, which
// SDL_mixer runs as its music hook, mixes the rings of the streams that
// sound, in floating point, with each stream's gain and volume and the
// volume of every stream.
//
// Locks: `output.lock` guards the table of streams and the output's opening;
// `mix_lock` guards what the callback reads (which streams sound, their
// volumes, who follows whom) and is held only for that, never across a file
// read or a decode. A decoder thread takes no lock while it decodes.
//
// A device that SDL takes away is closed with the mixer; the streams outlive
// it at the same output format, their rings as they were, and those that
// sounded go on where they stopped.
#include "player/audio_library.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "player/decode_ahead.h"
#include "player/music_decoder.h"
#include "player/music_file.h"
#include "startup/text_encoding.h"

namespace {

// 2.4, as the high 16 bits; the low ones are ours.
constexpr std::uint32_t LIBRARY_VERSION = 0x02040000;
constexpr std::uint32_t MAX_STREAM_VOLUME = 10000;
constexpr int BYTES_PER_FRAME = 4;  // signed 16-bit stereo
// The callback mixes a period in pieces of this many frames.
constexpr std::size_t MIX_PIECE_FRAMES = 1024;
// How often a decoder thread with a full ring looks again.
constexpr DWORD DECODER_WAKE_MS = 40;
constexpr float HALF_PI = 1.57079632679f;

// A stream's volume and the slide under way; the callback moves a sounding
// stream's one sample by sample, once `delay` frames of it have passed.
struct Volume {
    float level = 1;
    float target = 1;
    std::uint32_t frames_left = 0;  // of the slide
    std::uint32_t delay = 0;
    // Equal-power: the slide moves the angle whose sine is the level.
    bool equal_power = false;
    float angle = 0;
    float angle_step = 0;
};

enum class Sounding { Not, Waiting, Yes, Ended };

struct Stream {
    Stream(MusicDecoder decoder, std::size_t ahead_frames) : ahead(std::move(decoder), ahead_frames) {}
    DecodeAhead ahead;
    AudioTags tags;
    double declared_seconds = 0;
    HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> stop{false};  // freed: its decoder thread ends
    // Under mix_lock:
    Sounding sounding = Sounding::Not;
    Volume volume;
    float gain = 1;
    AudioHandle follows = 0;           // while Waiting
    std::uint32_t overlap_frames = 0;  // while Waiting
    std::size_t starts_at = 0;         // the frame of the callback's piece it sounds from
    std::uint64_t frames_mixed = 0;
    // It sounded when its output went away; BASS_ChannelPlay goes on.
    bool waiting_for_output = false;
    ~Stream() { CloseHandle(wake); }
};

using StreamRef = std::shared_ptr<Stream>;

struct AudioOutput {
    // Set once by BASS_Init; the package hook may pause before that.
    std::atomic<SDL_AudioDeviceID> device{0};
    std::mutex lock;  // the fields below, across threads
    int rate = 0;
    std::unordered_map<AudioHandle, StreamRef> streams;
    AudioHandle last_handle = 0;
    std::uint32_t decode_ahead_ms = MIN_DECODE_AHEAD_MS;

    // The callback's, under mix_lock.
    std::mutex mix_lock;
    std::vector<std::pair<AudioHandle, StreamRef>> mixing;  // waiting or sounding
    float stream_volume = 1;
};

AudioOutput output;

void close_output() {
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.device.store(0);
}

StreamRef find_stream(AudioHandle handle) {
    const auto found = output.streams.find(handle);
    return found == output.streams.end() ? nullptr : found->second;
}

// Called with mix_lock held.
StreamRef find_mixing(AudioHandle handle) {
    for (const auto& [id, stream] : output.mixing) {
        if (id == handle) {
            return stream;
        }
    }
    return nullptr;
}

float volume_level(float value) { return std::clamp(value, 0.0f, 1.0f); }

void begin_slide(Volume& volume, float target, std::uint32_t frames, bool equal_power,
                 std::uint32_t delay = 0) {
    volume.target = volume_level(target);
    volume.frames_left = frames;
    volume.delay = delay;
    volume.equal_power = equal_power;
    if (frames == 0) {
        volume.level = volume.target;
    } else if (equal_power) {
        volume.angle = std::asin(volume.level);
        volume.angle_step = (std::asin(volume.target) - volume.angle) / static_cast<float>(frames);
    }
}

// One frame of a slide.
void slide_one_frame(Volume& volume) {
    if (volume.frames_left == 0) {
        return;
    }
    if (volume.delay > 0) {
        --volume.delay;
        return;
    }
    if (--volume.frames_left == 0) {
        volume.level = volume.target;
    } else if (volume.equal_power) {
        volume.angle += volume.angle_step;
        volume.level = std::sin(volume.angle);
    } else {
        volume.level += (volume.target - volume.level) / static_cast<float>(volume.frames_left + 1);
    }
}

// A stream that waits starts once the one it follows has `overlap` frames
// left (or fewer, or none): at the frame of this piece where that is so,
// reckoned before anything of the piece is mixed. With an overlap both slide
// over what is left, equal-power. Gives the first frame of the piece it
// sounds from, or `frames` when it does not start.
std::size_t start_of_follower(Stream& next, std::size_t frames) {
    const StreamRef current = find_mixing(next.follows);
    std::size_t left = 0;
    if (current != nullptr && current->sounding == Sounding::Yes) {
        if (!current->ahead.ended.load(std::memory_order_acquire)) {
            return frames;  // its end is not known yet
        }
        left = frames_ready(current->ahead);
    }
    const std::size_t at = left > next.overlap_frames ? left - next.overlap_frames : 0;
    if (at >= frames) {
        return frames;
    }
    next.sounding = Sounding::Yes;
    const std::size_t together = left - at;
    if (next.overlap_frames > 0 && together > 0) {
        const float level = next.volume.level;
        next.volume.level = 0;
        begin_slide(next.volume, level, static_cast<std::uint32_t>(together), true);
        begin_slide(current->volume, 0, static_cast<std::uint32_t>(together), true,
                    static_cast<std::uint32_t>(at));
    }
    return at;
}

// Adds what a sounding stream has ready into `mix`, from frame `from` of the
// piece, at its gain and volume.
void mix_stream(Stream& stream, float* mix, std::size_t from, std::size_t frames) {
    static Sint16 samples[MIX_PIECE_FRAMES * DECODED_CHANNELS];
    const std::size_t got = take_frames(stream.ahead, samples, frames - from);
    stream.frames_mixed += got;
    const float factor = stream.gain * output.stream_volume / 32768.0f;
    for (std::size_t i = 0; i < got; ++i) {
        slide_one_frame(stream.volume);
        const float scale = factor * stream.volume.level;
        mix[2 * (from + i)] += samples[2 * i] * scale;
        mix[2 * (from + i) + 1] += samples[2 * i + 1] * scale;
    }
}

void SDLCALL mix_streams(void*, Uint8* bytes, int size) {
    static float mix[MIX_PIECE_FRAMES * DECODED_CHANNELS];
    auto* out = reinterpret_cast<Sint16*>(bytes);
    std::size_t frames = static_cast<std::size_t>(size / BYTES_PER_FRAME);
    std::lock_guard guard(output.mix_lock);
    while (frames > 0) {
        const std::size_t piece = std::min(frames, MIX_PIECE_FRAMES);
        std::fill(mix, mix + piece * DECODED_CHANNELS, 0.0f);
        for (const auto& [id, stream] : output.mixing) {
            stream->starts_at = stream->sounding == Sounding::Waiting
                                    ? start_of_follower(*stream, piece)
                                    : 0;
        }
        for (const auto& [id, stream] : output.mixing) {
            if (stream->sounding == Sounding::Yes && !stream->waiting_for_output &&
                stream->starts_at < piece) {
                mix_stream(*stream, mix, stream->starts_at, piece);
            }
        }
        for (std::size_t i = 0; i < piece * DECODED_CHANNELS; ++i) {
            out[i] = static_cast<Sint16>(std::lrintf(std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f)));
        }
        out += piece * DECODED_CHANNELS;
        frames -= piece;
    }
}

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

void name_this_thread(const wchar_t* name) {
    static const auto describe = reinterpret_cast<SetThreadDescriptionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
    if (describe != nullptr) {
        describe(GetCurrentThread(), name);
    }
}

// A stream's own thread: keeps its ring full until the music ends or the
// stream is freed, then lets go of the decoder (its memory, its file).
DWORD WINAPI decode_stream(LPVOID parameter) {
    const StreamRef stream = std::move(*static_cast<StreamRef*>(parameter));
    delete static_cast<StreamRef*>(parameter);
    name_this_thread(L"ZYN decoder");
    while (!stream->stop.load() && !stream->ahead.ended.load()) {
        if (!decode_ahead(stream->ahead)) {
            WaitForSingleObject(stream->wake, DECODER_WAKE_MS);
        }
    }
    free_music(stream->ahead.decoder.music);
    return 0;
}

AudioHandle new_handle() {
    do {
        ++output.last_handle;
    } while (output.last_handle == 0 || output.streams.count(output.last_handle) != 0);
    return output.last_handle;
}

std::string tag_of(const char* text) { return text ? text : ""; }

// Read while nothing decodes the music yet: a decoder may change its tags
// as it reads on (a chained Ogg stream's next link).
AudioTags read_tags(const Mix_Music* music) {
    return AudioTags{tag_of(Mix_GetMusicArtistTag(music)), tag_of(Mix_GetMusicTitleTag(music))};
}

// A stream's record, under both locks; `change` gets it and whether it
// sounds.
template <typename Change>
bool with_stream(AudioHandle handle, Change change) {
    std::lock_guard guard(output.lock);
    const StreamRef stream = find_stream(handle);
    if (stream == nullptr) {
        return false;
    }
    std::lock_guard mix(output.mix_lock);
    change(*stream, stream->sounding == Sounding::Yes && !stream->waiting_for_output);
    return true;
}

bool is_volume(std::uint32_t attribute) {
    return (attribute & ~BASS_SLIDE_EQUAL_POWER) == BASS_ATTRIB_VOL;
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
    Mix_HookMusic(mix_streams, nullptr);
    output.device.store(opened);
    return TRUE;
}

BOOL BASS_SetConfig(std::uint32_t option, std::uint32_t value) {
    if (option == BASS_CONFIG_BUFFER) {
        std::lock_guard guard(output.lock);
        output.decode_ahead_ms = std::max(value, MIN_DECODE_AHEAD_MS);
        return TRUE;
    }
    if (option != BASS_CONFIG_GVOL_STREAM || value > MAX_STREAM_VOLUME) {
        return FALSE;
    }
    std::lock_guard guard(output.mix_lock);
    output.stream_volume = static_cast<float>(value) / MAX_STREAM_VOLUME;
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
    int rate = 0;
    std::uint32_t ahead_ms = 0;
    {
        std::lock_guard guard(output.lock);
        rate = output.rate;
        ahead_ms = output.decode_ahead_ms;
    }
    if (output.device.load() == 0) {
        return 0;
    }
    const std::string name = utf8_from_wide(path);
    if (audio_open_starting) {
        audio_open_starting(name.c_str());
    }
    // Decoding the headers can take a while; the output stays free for it.
    MusicDecoder decoder;
    decoder.music = open_music(open_music_file(path.c_str()), name);
    decoder.rate = rate;
    if (decoder.music.music == nullptr) {
        return 0;
    }
    const double declared = decoder.music.seconds;
    const AudioTags tags = read_tags(decoder.music.music);
    auto stream = std::make_shared<Stream>(std::move(decoder),
                                           static_cast<std::size_t>(rate) * ahead_ms / 1000);
    stream->tags = tags;
    stream->declared_seconds = declared;
    const HANDLE thread = CreateThread(nullptr, 0, decode_stream, new StreamRef(stream), 0, nullptr);
    if (thread == nullptr) {
        free_music(stream->ahead.decoder.music);
        return 0;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
    CloseHandle(thread);
    std::lock_guard guard(output.lock);
    const AudioHandle handle = new_handle();
    output.streams[handle] = stream;
    return handle;
}

BOOL BASS_ChannelPlay(AudioHandle handle, BOOL) {
    SDL_ClearError();
    std::lock_guard guard(output.lock);
    const StreamRef stream = find_stream(handle);
    if (stream == nullptr || output.device.load() == 0) {
        return FALSE;
    }
    std::lock_guard mix(output.mix_lock);
    if (stream->sounding == Sounding::Ended) {
        return FALSE;
    }
    stream->waiting_for_output = false;
    if (stream->sounding == Sounding::Not) {
        output.mixing.emplace_back(handle, stream);
    }
    stream->sounding = Sounding::Yes;
    return TRUE;
}

std::uint32_t BASS_ChannelIsActive(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    const StreamRef stream = find_stream(handle);
    if (stream == nullptr) {
        return BASS_ACTIVE_STOPPED;
    }
    std::lock_guard mix(output.mix_lock);
    if (stream->waiting_for_output) {
        return BASS_ACTIVE_PAUSED_DEVICE;
    }
    switch (stream->sounding) {
    case Sounding::Not:
    case Sounding::Ended: return BASS_ACTIVE_STOPPED;
    case Sounding::Waiting: return BASS_ACTIVE_WAITING;
    case Sounding::Yes: break;
    }
    // `ended` first: what was decoded before it is all counted as ready.
    if (stream->ahead.ended.load(std::memory_order_acquire) && frames_ready(stream->ahead) == 0) {
        stream->sounding = Sounding::Ended;
        return BASS_ACTIVE_STOPPED;
    }
    return SDL_GetAudioDeviceStatus(output.device.load()) == SDL_AUDIO_PAUSED ? BASS_ACTIVE_PAUSED
                                                                       : BASS_ACTIVE_PLAYING;
}

BOOL BASS_StreamFree(AudioHandle handle) {
    StreamRef stream;
    {
        std::lock_guard guard(output.lock);
        const auto found = output.streams.find(handle);
        if (found == output.streams.end()) {
            return FALSE;
        }
        stream = found->second;
        output.streams.erase(found);
        std::lock_guard mix(output.mix_lock);
        std::erase_if(output.mixing, [&](const auto& entry) { return entry.first == handle; });
    }
    // Its thread lets go of the decoder, whenever a read it is in returns.
    stream->stop.store(true);
    SetEvent(stream->wake);
    return TRUE;
}

BOOL BASS_ChannelSetAttribute(AudioHandle handle, std::uint32_t attribute, float value) {
    if (attribute == BASS_ATTRIB_GAIN) {
        return with_stream(handle, [&](Stream& stream, bool) {
            stream.gain = std::isfinite(value) ? std::clamp(value, 0.0f, MAX_STREAM_GAIN) : 1.0f;
        });
    }
    return attribute == BASS_ATTRIB_VOL && with_stream(handle, [&](Stream& stream, bool) {
        stream.volume = Volume{};
        stream.volume.level = stream.volume.target = volume_level(value);
    });
}

BOOL BASS_ChannelGetAttribute(AudioHandle handle, std::uint32_t attribute, float* value) {
    if (value == nullptr || (attribute != BASS_ATTRIB_GAIN && attribute != BASS_ATTRIB_VOL)) {
        return FALSE;
    }
    return with_stream(handle, [&](Stream& stream, bool) {
        *value = attribute == BASS_ATTRIB_GAIN ? stream.gain : stream.volume.level;
    });
}

BOOL BASS_ChannelSlideAttribute(AudioHandle handle, std::uint32_t attribute, float value,
                                std::uint32_t time_ms) {
    std::uint64_t frames = 0;
    {
        std::lock_guard guard(output.lock);
        frames = std::uint64_t{time_ms} * static_cast<std::uint64_t>(output.rate) / 1000;
    }
    return is_volume(attribute) && with_stream(handle, [&](Stream& stream, bool sounding) {
        begin_slide(stream.volume, value,
                    sounding ? static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 1u << 30)) : 0,
                    (attribute & BASS_SLIDE_EQUAL_POWER) != 0);
    });
}

BOOL BASS_ChannelIsSliding(AudioHandle handle, std::uint32_t attribute) {
    bool sliding = false;
    with_stream(handle, [&](Stream& stream, bool) {
        sliding = is_volume(attribute) && stream.volume.frames_left > 0;
    });
    return sliding;
}

}  // extern "C"

BOOL audio_stream_follow(AudioHandle current, AudioHandle next, std::uint32_t overlap_ms) {
    std::lock_guard guard(output.lock);
    const StreamRef leader = find_stream(current);
    const StreamRef follower = find_stream(next);
    if (leader == nullptr || follower == nullptr || current == next) {
        return FALSE;
    }
    std::lock_guard mix(output.mix_lock);
    if (follower->sounding != Sounding::Not && follower->sounding != Sounding::Waiting) {
        return FALSE;
    }
    if (follower->sounding == Sounding::Not) {
        output.mixing.emplace_back(next, follower);
    }
    follower->sounding = Sounding::Waiting;
    follower->follows = current;
    follower->overlap_frames = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{overlap_ms} * static_cast<std::uint64_t>(output.rate) / 1000,
                                1u << 30));
    return TRUE;
}

StreamTimeLeft audio_stream_time_left(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    const StreamRef stream = find_stream(handle);
    if (stream == nullptr || output.rate == 0) {
        return {};
    }
    std::lock_guard mix(output.mix_lock);
    const bool exact = stream->ahead.ended.load(std::memory_order_acquire);
    const double ready = static_cast<double>(frames_ready(stream->ahead)) / output.rate;
    if (exact) {
        return {ready, true};
    }
    const double heard = static_cast<double>(stream->frames_mixed) / output.rate;
    return {std::max(ready, stream->declared_seconds - heard), false};
}

bool audio_output_lost() {
    const SDL_AudioDeviceID device = output.device.load();
    // SDL stops a device it takes away, and says so in the event it posts.
    if (device == 0 || SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) {
        return false;
    }
    std::lock_guard guard(output.lock);
    {
        std::lock_guard mix(output.mix_lock);
        for (const auto& [id, stream] : output.mixing) {
            if (stream->sounding == Sounding::Yes) {
                stream->waiting_for_output = true;
            }
        }
    }
    close_output();
    return true;
}

AudioTags audio_stream_tags(AudioHandle handle) {
    std::lock_guard guard(output.lock);
    const StreamRef stream = find_stream(handle);
    return stream != nullptr ? stream->tags : AudioTags{};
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
