/*
 * Decodes music into a ring on one thread and copies it out on another, without a lock. Both
 * counts only grow: a count modulo the capacity is a position, and written minus taken is the
 * fill. Each count has a single writer, whose release store pairs with the other thread's acquire
 * load, so samples are complete before they are seen and copied before they are overwritten.
 */
#include "player/decode_ahead.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int BYTES_PER_FRAME = DECODED_CHANNELS * static_cast<int>(sizeof(Sint16));

}  // namespace

std::size_t decode_frames(MusicDecoder& decoder, Sint16* out, std::size_t frames) {
    if (decoder.ended || decoder.music.music == nullptr) {
        decoder.ended = true;
        return 0;
    }
    if (!decoder.started) {
        decoder.started = true;
        // Starting may seek back over what the open read ahead: the file
        // counts as advancing only past where the start leaves it.
        if (Mix_DecodeMusic(decoder.music.music, out, 0) < 0) {
            decoder.ended = true;
            return 0;
        }
        begin_sounding(decoder.music);
    }
    // The cap keeps the byte count within an int: 1048576 frames of 4 bytes are 4194304 bytes.
    const int asked = static_cast<int>(std::min<std::size_t>(frames, 1u << 20)) * BYTES_PER_FRAME;
    const int bytes = Mix_DecodeMusic(decoder.music.music, out, asked);
    const std::size_t got = bytes > 0 ? static_cast<std::size_t>(bytes / BYTES_PER_FRAME) : 0;
    decoder.frames_decoded += got;
    // Less than asked means the end or an error; a negative result gave 0 frames above. Frames
    // that came with a short decode still count and are returned.
    if (bytes < asked) {
        decoder.ended = true;
    } else if (runs_away(decoder.music, decoder.watch, decoder.frames_decoded, decoder.rate)) {
        decoder.ended = true;
        decoder.ran_away = true;
    }
    return got;
}

// The ring holds at least one chunk, so a capacity of 0 becomes 4096 frames. The capacity is
// computed from the ring's size, so the ring must stay declared before it.
DecodeAhead::DecodeAhead(MusicDecoder decoder, std::size_t capacity_frames)
    : decoder(std::move(decoder)),
      ring(std::max<std::size_t>(capacity_frames, DECODE_CHUNK_FRAMES) * DECODED_CHANNELS),
      capacity(ring.size() / DECODED_CHANNELS) {}

bool decode_ahead(DecodeAhead& ahead) {
    if (ahead.ended.load(std::memory_order_relaxed)) {
        return false;
    }
    const std::uint64_t written = ahead.written.load(std::memory_order_relaxed);
    const std::uint64_t taken = ahead.taken.load(std::memory_order_acquire);
    const std::size_t free = ahead.capacity - static_cast<std::size_t>(written - taken);
    // A whole chunk, or what is left up to the ring's end: no decode of a
    // few frames each time the callback takes a few.
    const std::size_t at = static_cast<std::size_t>(written % ahead.capacity);
    // With 88200 frames, 21 chunks fill 86016, the next decode gets the 2184 left before the end,
    // and the one after starts at 0. Each decode thus writes one contiguous piece.
    const std::size_t room = std::min(ahead.capacity - at, DECODE_CHUNK_FRAMES);
    if (free < room) {
        return false;
    }
    const std::size_t got = decode_frames(ahead.decoder, &ahead.ring[at * DECODED_CHANNELS], room);
    // Published before the end flag: a taker that sees the flag also sees the last frames. The
    // other way round it could stop with frames still in the ring.
    ahead.written.store(written + got, std::memory_order_release);
    if (ahead.decoder.ended) {
        ahead.ended.store(true, std::memory_order_release);
    }
    return true;
}

std::size_t frames_ready(const DecodeAhead& ahead) {
    return static_cast<std::size_t>(ahead.written.load(std::memory_order_acquire) -
                                    ahead.taken.load(std::memory_order_relaxed));
}

std::size_t take_frames(DecodeAhead& ahead, Sint16* out, std::size_t frames) {
    const std::uint64_t taken = ahead.taken.load(std::memory_order_relaxed);
    const std::size_t count = std::min(frames, frames_ready(ahead));
    // Two passes at most: with a capacity of 88200, taking 1024 frames from position 88000 copies
    // 200, then 824 from the start.
    for (std::size_t done = 0; done < count;) {
        const std::size_t at = static_cast<std::size_t>((taken + done) % ahead.capacity);
        const std::size_t piece = std::min(count - done, ahead.capacity - at);
        std::memcpy(out + done * DECODED_CHANNELS, &ahead.ring[at * DECODED_CHANNELS],
                    piece * BYTES_PER_FRAME);
        done += piece;
    }
    // Only after the copying, since this hands the space back to the decoding thread.
    ahead.taken.store(taken + count, std::memory_order_release);
    return count;
}
