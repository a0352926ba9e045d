// Music files decoded by SDL_mixer within limits that no decoder keeps by
// itself. Every file of the music folder is outside input: whatever rate,
// length or loop it declares, it must not make the game's process spend
// memory or time without bound, nor hold the player on one track for ever.
//
//   SDL_AudioDeviceID device = open_music_output(44100);   // once
//   OpenedMusic music = open_music(SDL_RWFromFile(path, "rb"), path);
//   if (music.music != nullptr) {
//       Mix_PlayMusic(music.music, 1);   // once; the file's own loops are not taken
//       begin_sounding(music);
//       ProgressWatch watch;
//       ... at each look: if (runs_away(music, watch, frames_sounded, rate)) stop it
//   }
//   free_music(music);
//
// The limits:
// - no block of SDL's or SDL_mixer's memory over MAX_BLOCK_BYTES;
// - sample rates from MIN_SAMPLE_RATE to MAX_SAMPLE_RATE: a decoder asking
//   SDL's converter for another rate, when opening or later, gets no
//   converter and fails;
// - a decoder reads its file at most READ_PASSES times over (plus
//   READ_ALLOWANCE_BYTES): what lies beyond reads as the end of the file, so
//   a stream that keeps rereading its file ends, and so does an open that
//   keeps scanning;
// - a stream that sounds MAX_SECONDS_WITHOUT_PROGRESS without its file
//   advancing (no byte read past the furthest one it had reached: a loop goes
//   back over what it read, a decoder making sound from nothing reads
//   nothing) runs away and is to be stopped.
//
// Every program that links this links with -Wl,--wrap=SDL_NewAudioStream:
// the rate limit sits in front of SDL's converter, the one place where every
// decoder hands over its rate.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <string>

constexpr std::size_t MAX_BLOCK_BYTES = 64u << 20;
constexpr int MIN_SAMPLE_RATE = 8000;
constexpr int MAX_SAMPLE_RATE = 384000;
constexpr int READ_PASSES = 2;
constexpr Sint64 READ_ALLOWANCE_BYTES = 1 << 20;
constexpr double MAX_SECONDS_WITHOUT_PROGRESS = 30;

// Limits SDL's allocations, starts SDL's audio and opens the default output
// through SDL_mixer: signed 16-bit stereo at `rate`. Gives the output's
// device (0 when none could be opened). Once, before anything else of SDL.
SDL_AudioDeviceID open_music_output(int rate);

struct OpenedMusic {
    Mix_Music* music = nullptr;  // nullptr: refused
    SDL_RWops* reader = nullptr;  // what the music reads its file through
    double seconds = 0;           // the length the decoder declares: an estimate
};

// Opens `source` (taken over: closed by free_music, or at once when
// refused) with the decoder its content names, else with the one the
// extension of `path` names ("mp1", "mp2", "mp3", "wav", "aif", "aiff",
// "ogg", "oga", "flac", "opus", in any case). The length a decoder declares
// is only its estimate (an MP3 file without a Xing header gives one from its
// first frames' bit rate, a FLAC stream may give none): nothing is refused
// for it. A refusal leaves the decoder's reason in SDL_GetError.
OpenedMusic open_music(SDL_RWops* source, const std::string& path);

// Frees the music (stopping it when it sounds) and its file.
void free_music(OpenedMusic& music);

// From here on the file counts as advancing only past where it is read now:
// after Mix_PlayMusic (whose start may seek back over what the open read
// ahead) and after every seek.
void begin_sounding(OpenedMusic& music);

// What runs_away saw last; a fresh one at each begin_sounding.
struct ProgressWatch {
    Sint64 furthest = -1;           // the furthest byte read, when last seen
    std::uint64_t frames_then = 0;  // frames sounded when it last moved
};

// Whether the music, having sounded `frames_sounded` frames of `rate` since
// begin_sounding, has gone MAX_SECONDS_WITHOUT_PROGRESS of them without its
// file advancing.
bool runs_away(const OpenedMusic& music, ProgressWatch& watch, std::uint64_t frames_sounded,
               int rate);
