// One music file as the audio library takes it: opened through
// music_decoder.h with the library's own calls and limits, its loudness tags
// read as the player reads them, then decoded ahead into a ring
// (decode_ahead.h) by the same calls as a stream's decoder thread, taken out
// of it period by period as the output's callback takes it, and measured by
// the loudness meter as the loudness worker measures it, for at most a few
// seconds of sound; then freed.
//
// Built once per decoder path: MUSIC_EXTENSION is the extension the file is
// named with ("wav", "mp3", "ogg", "flac", "opus"); its content still chooses
// first.
//
// It all runs on a thread with a stack of DECODER_STACK_BYTES: in the game
// the decoders run on the audio library's decoder threads, whose stack is the
// game's default (1 MB in most games), so a decoder that puts data-sized
// buffers on the stack must fail here, not there.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "player/decode_ahead.h"
#include "player/loudness.h"
#include "player/music_decoder.h"

namespace {

constexpr int OUTPUT_RATE = 44100;
constexpr std::size_t PERIOD_FRAMES = 2048;
constexpr std::size_t MAX_FRAMES = 32 * PERIOD_FRAMES;  // about 1.5 s of sound
// Not a whole number of chunks or periods: decoding and taking meet the
// ring's end at every offset.
constexpr std::size_t RING_FRAMES = 2 * DECODE_CHUNK_FRAMES + 1000;
// Half a game's usual stack: the sanitizers' own frames need the rest.
constexpr std::size_t DECODER_STACK_BYTES = 512 << 10;

SDL_AudioDeviceID device = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    device = open_music_output(OUTPUT_RATE);
    FUZZ_CHECK(device != 0);
    // The output's own thread stays held: every period is taken here, so one
    // input plays the same way every time.
    SDL_PauseAudioDevice(device, 1);
    return 0;
}

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
};

void play_input(const std::uint8_t* data, std::size_t size) {
    static std::vector<Sint16> period(PERIOD_FRAMES * DECODED_CHANNELS);
    OpenedMusic music =
        open_music(SDL_RWFromConstMem(data, static_cast<int>(size)), "track." MUSIC_EXTENSION);
    if (music.music == nullptr) {
        return;
    }
    const Mix_MusicType type = Mix_GetMusicType(music.music);
    const TrackLoudnessTags tags = music_loudness_tags(music.music);

    MusicDecoder decoder;
    decoder.music = music;
    decoder.rate = OUTPUT_RATE;
    DecodeAhead ahead(decoder, RING_FRAMES);
    LoudnessMeter meter(OUTPUT_RATE);
    std::size_t heard = 0;
    while (heard < MAX_FRAMES) {
        const bool decoded = decode_ahead(ahead);
        const bool ended = ahead.ended.load();
        const std::size_t got = take_frames(ahead, period.data(), PERIOD_FRAMES);
        meter.add(period.data(), got);
        heard += got;
        if (!decoded && got == 0) {
            FUZZ_CHECK(ended);  // a full ring always gives a period
            break;
        }
    }
    // Every frame decoded is taken once, in order, none made up.
    FUZZ_CHECK(ahead.written.load() == ahead.decoder.frames_decoded);
    FUZZ_CHECK(ahead.taken.load() <= ahead.written.load());
    FUZZ_CHECK(ahead.written.load() - ahead.taken.load() <= ahead.capacity);
    if (heard < MAX_FRAMES) {
        FUZZ_CHECK(ahead.taken.load() == ahead.written.load());
    }
    const double gain = level_gain_db(-18, tags, meter.result());
    FUZZ_CHECK(gain >= MAX_LOWER_DB && gain <= MAX_RAISE_DB);
    // Played once: a WAV or AIFF file gives at most one frame per byte, at no
    // less than the lowest rate; more is a loop (one period of slack).
    if (type == MUS_WAV) {
        const double seconds = static_cast<double>(heard - std::min(heard, PERIOD_FRAMES)) / OUTPUT_RATE;
        FUZZ_CHECK(seconds <= static_cast<double>(size) / MIN_SAMPLE_RATE);
    }
    free_music(ahead.decoder.music);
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
