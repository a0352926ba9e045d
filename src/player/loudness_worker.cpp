#include "player/loudness_worker.h"

#include <windows.h>

#include <SDL_mixer.h>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/music_scan.h"
#include "player/decode_ahead.h"
#include "player/loudness_store.h"
#include "player/music_decoder.h"
#include "player/music_file.h"

namespace {

// Frames decoded between two looks at what else is wanted.
constexpr std::size_t LOOK_EVERY_FRAMES = 10 * DECODE_CHUNK_FRAMES;
// Known tracks kept at most: a library's worth, however large.
constexpr std::size_t MAX_KNOWN = 100000;
// An output that went away leaves nothing to decode with: tried again then.
constexpr DWORD NO_OUTPUT_RETRY_MS = 1000;

struct Worker {
    std::mutex lock;  // every field below
    HANDLE wake = nullptr;
    std::string at_once, next;  // the tracks wanted, "" for none
    std::unordered_map<std::string, TrackLevel> known;
    std::string measuring;  // the track under way, and what it has so far
    TrackLevel so_far;
    // The worker thread's alone:
    std::string store_file;
    LoudnessStore store;
    int rate = 44100;
    void (*found)() = nullptr;
};

Worker worker;

std::string take_wanted() {
    std::lock_guard guard(worker.lock);
    std::string& wanted = worker.at_once.empty() ? worker.next : worker.at_once;
    return std::exchange(wanted, std::string());
}

bool wanted_elsewhere(const std::string& path) {
    std::lock_guard guard(worker.lock);
    return !worker.at_once.empty() && worker.at_once != path;
}

// The whole file through the decoder as the output would play it; nothing
// when a track wanted at once came in between.
std::optional<Loudness> measure(OpenedMusic& music, const std::string& path,
                                const TrackLoudnessTags& tags) {
    {
        std::lock_guard guard(worker.lock);
        worker.measuring = path;
        worker.so_far = TrackLevel{tags, std::nullopt};
    }
    MusicDecoder decoder;
    decoder.music = music;
    decoder.rate = worker.rate;
    LoudnessMeter meter(worker.rate);
    std::vector<Sint16> frames(DECODE_CHUNK_FRAMES * DECODED_CHANNELS);
    std::size_t since_look = 0;
    bool abandoned = false;
    while (!decoder.ended) {
        const std::size_t got = decode_frames(decoder, frames.data(), DECODE_CHUNK_FRAMES);
        meter.add(frames.data(), got);
        since_look += got;
        if (since_look >= LOOK_EVERY_FRAMES) {
            since_look = 0;
            if (wanted_elsewhere(path)) {
                abandoned = true;
                break;
            }
            const Loudness partial = meter.result();
            std::lock_guard guard(worker.lock);
            worker.so_far.measured = partial;
        }
    }
    music = decoder.music;
    std::lock_guard guard(worker.lock);
    worker.measuring.clear();
    if (abandoned) {
        return std::nullopt;
    }
    return meter.result();
}

// What the tags say, and a measurement where they leave something out: from
// the store, or measured now and stored. Nothing when it is to be tried again.
std::optional<TrackLevel> find_level(const std::string& path) {
    OpenedMusic music = open_music(open_music_file(track_file_path(path).c_str()), path);
    if (music.music == nullptr) {
        int rate = 0;
        Uint16 format = 0;
        int channels = 0;
        if (!Mix_QuerySpec(&rate, &format, &channels)) {
            return std::nullopt;  // no output to decode for: not the file's fault
        }
        return TrackLevel{};
    }
    TrackLevel level;
    level.tags = music_loudness_tags(music.music);
    if (needs_measurement(level.tags)) {
        const auto stamp = file_stamp(track_file_path(path));
        level.measured = stamp ? stored_loudness(worker.store, path, *stamp) : std::nullopt;
        if (!level.measured) {
            level.measured = measure(music, path, level.tags);
            if (!level.measured) {
                free_music(music);
                return std::nullopt;
            }
            if (stamp) {
                keep_loudness(worker.store, path, *stamp, *level.measured);
            }
        }
    }
    free_music(music);
    return level;
}

DWORD WINAPI worker_main(LPVOID) {
    load_loudness_store(worker.store, worker.store_file);
    for (;;) {
        const std::string path = take_wanted();
        if (path.empty()) {
            WaitForSingleObject(worker.wake, INFINITE);
            continue;
        }
        {
            std::lock_guard guard(worker.lock);
            if (worker.known.count(path) != 0) {
                continue;
            }
        }
        const std::optional<TrackLevel> level = find_level(path);
        if (!level) {
            if (!wanted_elsewhere(path)) {
                Sleep(NO_OUTPUT_RETRY_MS);
            }
            continue;  // asked for again when it is still wanted
        }
        {
            std::lock_guard guard(worker.lock);
            if (worker.known.size() >= MAX_KNOWN) {
                worker.known.clear();
            }
            worker.known[path] = *level;
        }
        worker.found();
    }
}

}  // namespace

void start_loudness_worker(const std::string& store_file, int rate, void (*found)()) {
    {
        std::lock_guard guard(worker.lock);
        if (worker.wake != nullptr) {
            return;
        }
        worker.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    worker.rate = rate;
    worker.found = found;
    worker.store_file = store_file;
    const HANDLE thread = CreateThread(nullptr, 0, worker_main, nullptr, 0, nullptr);
    if (thread != nullptr) {
        SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
        CloseHandle(thread);
    }
}

void want_loudness(const std::string& path, bool at_once) {
    std::lock_guard guard(worker.lock);
    if (worker.wake == nullptr || worker.known.count(path) != 0 ||
        (worker.measuring == path && (!at_once || worker.at_once.empty()))) {
        return;
    }
    (at_once ? worker.at_once : worker.next) = path;
    SetEvent(worker.wake);
}

std::optional<TrackLevel> known_loudness(const std::string& path) {
    std::lock_guard guard(worker.lock);
    const auto found = worker.known.find(path);
    if (found == worker.known.end()) {
        return std::nullopt;
    }
    return found->second;
}

TrackLevel loudness_so_far(const std::string& path) {
    std::lock_guard guard(worker.lock);
    return worker.measuring == path ? worker.so_far : TrackLevel{};
}
