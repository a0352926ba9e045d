// The playlist: one music folder, scanned once at start-up, read by the player
// and the overlay for the rest of the process without a lock (nothing writes
// it after the scan).
#pragma once

#include <array>
#include <string>
#include <vector>

struct Track {
    std::string path;  // full narrow path of the audio file
    std::string tag;   // "FE", "IG", "ALL", ...; "N/A" until the configuration sets it
};

struct Playlist {
    std::string name = "Music";    // as the configuration names it
    std::string folder = "Music";  // the library's folder followed by `name`
    std::vector<Track> tracks;     // in scan order; other code refers to tracks by index
};

extern Playlist playlist;

// Extensions without dots, compared byte for byte.
inline constexpr std::array<const char*, 6> AUDIO_EXTENSIONS = {"wav", "mp1", "mp2",
                                                                "mp3", "ogg", "aif"};
