// A music's samples decoded ahead of the output: a thread of the audio
// library's own decodes into a ring that the output's callback empties, so
// the callback reads no file and waits for no lock a read holds, and a disk
// that is slow for a moment is not heard while the ring holds.
//
//   MusicDecoder decoder{open_music(file, path)};          // music_decoder.h
//   DecodeAhead ahead(std::move(decoder), 2 * 44100);      // frames it holds
//   while (decode_ahead(ahead)) {}                          // decoder thread: fills it
//   std::size_t got = take_frames(ahead, samples, 1024);   // output's callback
//   if (ahead.ended.load() && frames_ready(ahead) == 0) ... // played to its end
//
// Frames are signed 16-bit stereo at the output's rate (what SDL_mixer
// decodes a music to once the output is open). One thread decodes and one
// takes; they share nothing but the ring's two counts and `ended`.
//
// The no-progress rule of music_decoder.h counts decoded frames: a music that
// decodes MAX_SECONDS_WITHOUT_PROGRESS of them while its file does not advance
// has ended (a stall of its file decodes nothing, and counts nothing).
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/music_decoder.h"

constexpr int DECODED_CHANNELS = 2;
// What one call of decode_ahead decodes at most: about 93 ms at 44.1 kHz.
constexpr std::size_t DECODE_CHUNK_FRAMES = 4096;

// A music decoded from its start, once, through Mix_DecodeMusic.
struct MusicDecoder {
    OpenedMusic music;
    int rate = 44100;  // frames per second it decodes to: the output's
    ProgressWatch watch;
    std::uint64_t frames_decoded = 0;
    bool started = false;
    bool ended = false;  // played to its end, failed or ran away
    bool ran_away = false;
};

// Decodes up to `frames` frames into `out` and gives how many; fewer once
// the decoder has ended. Frees nothing: free_music(decoder.music) does.
std::size_t decode_frames(MusicDecoder& decoder, Sint16* out, std::size_t frames);

struct DecodeAhead {
    DecodeAhead(MusicDecoder decoder, std::size_t capacity_frames);
    MusicDecoder decoder;  // the decoding thread's
    std::vector<Sint16> ring;
    std::size_t capacity;                   // frames
    std::atomic<std::uint64_t> written{0};  // frames decoded into the ring, in all
    std::atomic<std::uint64_t> taken{0};    // frames taken out of it, in all
    std::atomic<bool> ended{false};         // no frame comes after `written`
};

// The decoding thread: decodes one chunk into the free part of the ring.
// False when there was nothing to do: the ring is full, or the music ended.
bool decode_ahead(DecodeAhead& ahead);

// The taking thread: frames decoded and not yet taken, and up to `frames`
// of them copied out (interleaved) and taken.
std::size_t frames_ready(const DecodeAhead& ahead);
std::size_t take_frames(DecodeAhead& ahead, Sint16* out, std::size_t frames);
