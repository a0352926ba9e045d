#include "player/music_decoder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

namespace {

// Frames per device period: about 46 ms at 44.1 kHz.
constexpr int DEVICE_PERIOD_FRAMES = 2048;

SDL_malloc_func sdl_malloc = nullptr;
SDL_calloc_func sdl_calloc = nullptr;
SDL_realloc_func sdl_realloc = nullptr;

void* SDLCALL limited_malloc(size_t size) {
    return size > MAX_BLOCK_BYTES ? nullptr : sdl_malloc(size);
}

void* SDLCALL limited_calloc(size_t count, size_t size) {
    if (size != 0 && count > MAX_BLOCK_BYTES / size) {
        return nullptr;
    }
    return sdl_calloc(count, size);
}

void* SDLCALL limited_realloc(void* block, size_t size) {
    return size > MAX_BLOCK_BYTES ? nullptr : sdl_realloc(block, size);
}

// Before SDL allocates anything; its free stays as it is, so blocks from
// before are freed alike.
void limit_sdl_memory() {
    if (sdl_malloc != nullptr) {
        return;
    }
    SDL_free_func sdl_free = nullptr;
    SDL_GetOriginalMemoryFunctions(&sdl_malloc, &sdl_calloc, &sdl_realloc, &sdl_free);
    SDL_SetMemoryFunctions(limited_malloc, limited_calloc, limited_realloc, sdl_free);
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

bool sample_rate_allowed(int rate) { return rate >= MIN_SAMPLE_RATE && rate <= MAX_SAMPLE_RATE; }

// A file read through a budget of bytes: what lies beyond it reads as the
// end of the file. The decoder reads it on the output's thread; the player
// looks at how far it got.
struct ReadBudget {
    SDL_RWops* file;
    Sint64 bytes_left;
    std::atomic<Sint64> position{0};
    std::atomic<Sint64> furthest{0};  // since begin_sounding
};

ReadBudget& budget_of(SDL_RWops* reader) {
    return *static_cast<ReadBudget*>(reader->hidden.unknown.data1);
}

Sint64 SDLCALL budget_size(SDL_RWops* reader) { return SDL_RWsize(budget_of(reader).file); }

Sint64 SDLCALL budget_seek(SDL_RWops* reader, Sint64 offset, int whence) {
    ReadBudget& budget = budget_of(reader);
    const Sint64 position = SDL_RWseek(budget.file, offset, whence);
    if (position >= 0) {
        budget.position.store(position);
    }
    return position;
}

size_t SDLCALL budget_read(SDL_RWops* reader, void* buffer, size_t size, size_t count) {
    ReadBudget& budget = budget_of(reader);
    if (size == 0) {
        return 0;
    }
    const Sint64 allowed = budget.bytes_left / static_cast<Sint64>(size);
    count = static_cast<size_t>(std::min<Sint64>(static_cast<Sint64>(count), allowed));
    if (count == 0) {
        return 0;
    }
    const size_t read = SDL_RWread(budget.file, buffer, size, count);
    budget.bytes_left -= static_cast<Sint64>(read * size);
    const Sint64 position = budget.position.load() + static_cast<Sint64>(read * size);
    budget.position.store(position);
    if (position > budget.furthest.load()) {
        budget.furthest.store(position);
    }
    return read;
}

size_t SDLCALL budget_write(SDL_RWops*, const void*, size_t, size_t) {
    SDL_SetError("music files are read only");
    return 0;
}

int SDLCALL budget_close(SDL_RWops* reader) {
    ReadBudget* budget = &budget_of(reader);
    const int result = SDL_RWclose(budget->file);
    delete budget;
    SDL_FreeRW(reader);
    return result;
}

// Takes `file` over; nullptr (and `file` closed) when it has no size.
SDL_RWops* open_budget_reader(SDL_RWops* file) {
    const Sint64 size = SDL_RWsize(file);
    SDL_RWops* reader = size >= 0 ? SDL_AllocRW() : nullptr;
    if (reader == nullptr) {
        SDL_RWclose(file);
        return nullptr;
    }
    reader->type = SDL_RWOPS_UNKNOWN;
    reader->size = budget_size;
    reader->seek = budget_seek;
    reader->read = budget_read;
    reader->write = budget_write;
    reader->close = budget_close;
    reader->hidden.unknown.data1 =
        new ReadBudget{file, READ_PASSES * size + READ_ALLOWANCE_BYTES, SDL_RWtell(file), 0};
    return reader;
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
    if (extension == "ogg" || extension == "oga") {
        return MUS_OGG;
    }
    if (extension == "flac") {
        return MUS_FLAC;
    }
    if (extension == "opus") {
        return MUS_OPUS;
    }
    return MUS_NONE;
}

}  // namespace

// SDL_mixer's decoders reach SDL's converter through this (the linker sends
// their calls here); `__real_` is SDL's own.
namespace {
// Set where the rate limit refused a stream on this thread. A decoder may
// make its stream while it reads the headers and, refused, still open (FLAC
// does): the open then fails here, as it does for the others.
thread_local bool stream_rate_refused = false;

// Mix_LoadMUSType_RW, failing where a stream's rate was refused meanwhile.
Mix_Music* load_music(SDL_RWops* reader, Mix_MusicType type) {
    stream_rate_refused = false;
    Mix_Music* music = Mix_LoadMUSType_RW(reader, type, SDL_FALSE);
    if (music != nullptr && stream_rate_refused) {
        Mix_FreeMusic(music);
        return nullptr;
    }
    return music;
}
}  // namespace

extern "C" {
SDL_AudioStream* SDLCALL __real_SDL_NewAudioStream(SDL_AudioFormat, Uint8, int, SDL_AudioFormat,
                                                   Uint8, int);

SDL_AudioStream* SDLCALL __wrap_SDL_NewAudioStream(SDL_AudioFormat source_format,
                                                   Uint8 source_channels, int source_rate,
                                                   SDL_AudioFormat output_format,
                                                   Uint8 output_channels, int output_rate) {
    if (!sample_rate_allowed(source_rate) || !sample_rate_allowed(output_rate)) {
        SDL_SetError("Sample rate of %d Hz refused", sample_rate_allowed(source_rate) ? output_rate
                                                                                    : source_rate);
        stream_rate_refused = true;
        return nullptr;
    }
    return __real_SDL_NewAudioStream(source_format, source_channels, source_rate, output_format,
                                     output_channels, output_rate);
}
}

SDL_AudioDeviceID open_music_output(int rate) {
    limit_sdl_memory();
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return 0;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_OPUS);
    if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, DEVICE_PERIOD_FRAMES, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    return find_open_device();
}

// Content first, so that a file whose extension lies still plays; then the
// decoder of the extension.
OpenedMusic open_music(SDL_RWops* source, const std::string& path) {
    OpenedMusic opened;
    opened.reader = source != nullptr ? open_budget_reader(source) : nullptr;
    if (opened.reader == nullptr) {
        return {};
    }
    opened.music = load_music(opened.reader, MUS_NONE);
    const Mix_MusicType type = type_of_extension(path);
    if (opened.music == nullptr && type != MUS_NONE) {
        opened.music = load_music(opened.reader, type);
    }
    if (opened.music == nullptr) {
        free_music(opened);
        return opened;
    }
    opened.seconds = Mix_MusicDuration(opened.music);
    return opened;
}

void free_music(OpenedMusic& music) {
    if (music.music != nullptr) {
        Mix_FreeMusic(music.music);
    }
    if (music.reader != nullptr) {
        SDL_RWclose(music.reader);
    }
    music = {};
}

void begin_sounding(OpenedMusic& music) {
    ReadBudget& budget = budget_of(music.reader);
    budget.furthest.store(budget.position.load());
}

bool runs_away(const OpenedMusic& music, ProgressWatch& watch, std::uint64_t frames_sounded,
               int rate) {
    const Sint64 furthest = budget_of(music.reader).furthest.load();
    if (furthest != watch.furthest) {
        watch.furthest = furthest;
        watch.frames_then = frames_sounded;
        return false;
    }
    return static_cast<double>(frames_sounded - watch.frames_then) >
           MAX_SECONDS_WITHOUT_PROGRESS * rate;
}
