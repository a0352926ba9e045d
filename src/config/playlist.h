// The playlist: one music folder, scanned once at start-up, read by the player
// and the overlay for the rest of the process without a lock (nothing writes
// it after the scan; config/music_scan.h).
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

// Text is UTF-8 (startup/text_encoding.h gives Windows' wide form).
struct Track {
    std::string path;  // full path of the audio file
    std::string tag;   // "FE", "IG", "ALL", ...; "N/A" until the configuration sets it
};

struct Playlist {
    std::string name = "Music";    // as the configuration names it
    std::string folder = "Music";  // the library's folder followed by `name`
    std::vector<Track> tracks;     // in scan order; other code refers to tracks by index
    // The exact wide paths of tracks whose names UTF-8 cannot spell (their
    // `path` shows U+FFFD there), by `path`.
    std::unordered_map<std::string, std::wstring> exact_paths;
};

extern Playlist playlist;

// Extensions without dots, in lower case; a file's may be in any case.
inline constexpr std::array<const char*, 10> AUDIO_EXTENSIONS = {
    "wav", "mp1", "mp2", "mp3", "ogg", "oga", "aif", "aiff", "flac", "opus"};
