// One music file as the audio library takes it: opened through
// music_decoder.h with the library's own calls and limits, played once into
// memory by SDL_mixer's music mixer (what the output's callback runs each
// period) for at most a few seconds of sound, then freed.
//
// Built once per decoder path: MUSIC_EXTENSION is the extension the file is
// named with ("wav", "mp3", "ogg", "flac", "opus"); its content still chooses
// first.
//
// It all runs on a thread with a stack of DECODER_STACK_BYTES: in the game
// the decoders run on SDL's audio thread, whose stack is the game's default
// (1 MB in most games), so a decoder that puts data-sized buffers on the
// stack must fail here, not there.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "player/music_decoder.h"

// SDL_mixer's music mixer: what its output callback runs for the music.
extern "C" void SDLCALL music_mixer(void* unused, Uint8* stream, int length);

namespace {

constexpr int OUTPUT_RATE = 44100;
constexpr int PERIOD_FRAMES = 2048;
constexpr int BYTES_PER_FRAME = 4;  // signed 16-bit stereo
constexpr int MAX_PERIODS = 32;     // about 1.5 s of sound
// Half a game's usual stack: the sanitizers' own frames need the rest.
constexpr std::size_t DECODER_STACK_BYTES = 512 << 10;

SDL_AudioDeviceID device = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    device = open_music_output(OUTPUT_RATE);
    FUZZ_CHECK(device != 0);
    // The output's own thread stays held: every period is mixed here, so one
    // input plays the same way every time.
    SDL_PauseAudioDevice(device, 1);
    Mix_VolumeMusic(MIX_MAX_VOLUME / 4);  // the player's first volume, mixed at a level
    return 0;
}

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
};

void play_input(const std::uint8_t* data, std::size_t size) {
    static std::vector<Uint8> period(PERIOD_FRAMES * BYTES_PER_FRAME);
    OpenedMusic music =
        open_music(SDL_RWFromConstMem(data, static_cast<int>(size)), "track." MUSIC_EXTENSION);
    if (music.music == nullptr) {
        return;
    }
    int periods = 0;
    if (Mix_PlayMusic(music.music, 1) == 0) {
        while (periods < MAX_PERIODS && Mix_PlayingMusic()) {
            SDL_LockAudioDevice(device);
            music_mixer(nullptr, period.data(), static_cast<int>(period.size()));
            SDL_UnlockAudioDevice(device);
            ++periods;
        }
    }
    // Played once: a WAV or AIFF file gives at most one frame per byte, at no
    // less than the lowest rate; more is a loop (one period of slack: the
    // last one is counted whole).
    if (Mix_GetMusicType(music.music) == MUS_WAV) {
        const double seconds_mixed = static_cast<double>(periods - 1) * PERIOD_FRAMES / OUTPUT_RATE;
        FUZZ_CHECK(seconds_mixed <= static_cast<double>(size) / MIN_SAMPLE_RATE);
    }
    free_music(music);
}

void* play_on_thread(void* input) {
    play_input(static_cast<Input*>(input)->data, static_cast<Input*>(input)->size);
    SDL_TLSCleanup();  // SDL's error text of this thread, which SDL did not make
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input{data, size};
    pthread_attr_t attributes;
    FUZZ_CHECK(pthread_attr_init(&attributes) == 0);
    FUZZ_CHECK(pthread_attr_setstacksize(&attributes, DECODER_STACK_BYTES) == 0);
    pthread_t thread;
    FUZZ_CHECK(pthread_create(&thread, &attributes, play_on_thread, &input) == 0);
    FUZZ_CHECK(pthread_join(thread, nullptr) == 0);
    pthread_attr_destroy(&attributes);
    return 0;
}
