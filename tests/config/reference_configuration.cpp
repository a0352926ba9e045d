/*
 * Loads the configuration by the plainest means, as the yardstick for the real loader. Each lookup
 * walks the tokens from the start, and a merge puts entries one at a time; the loader uses both
 * around a scan of the music folder. It works on the global playlist, which callers must empty
 * first because the scan appends.
 */
#include "reference_configuration.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "config/music_scan.h"
#include "config/playlist.h"
#include "ini_token_walk.h"

const char* reference_lookup(const IniDocument* doc, const char* section, const char* key) {
    return walked_lookup(doc, section, key);
}

// Stops with 0 at an entry before any header or at a failed put, keeping what was already merged.
// An empty source gives 1.
int reference_merge(IniDocument* dest, const IniDocument* source) {
    int merged = 1;
    walk_ini_entries(source, [&](const char* section, const char* key, const char* value) {
        merged = section && ini_doc_put(dest, section, key, value);
        return merged != 0;
    });
    return merged;
}

void reference_load_configuration_in(const std::string& library_folder) {
    config_path = library_folder + "zyn.x86.ini";
    if (GetFileAttributesA(config_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::string text = "[core]\nplaylist = \"Music\"\n\n[trax]\n";
        playlist.name = "Music";
        playlist.folder = library_folder + "Music";
        configuration_scan();
        for (Track& track : playlist.tracks) {
            // Keys that fit get their "ALL" in the file alone; for the others the tag in memory is
            // the only place.
            if (ini_key_fits(track_key(track))) {
                text += track_key(track) + " = ALL\n";
            } else {
                track.tag = "ALL";
            }
        }
        IniDocument* doc = ini_doc_from_text(text.data(), text.size());
        write_configuration_file(doc, config_path);
        ini_doc_free(doc);
        return;
    }
    IniDocument* loaded = read_configuration_file(config_path);
    char* text = ini_doc_to_text(loaded);
    std::string_view whole(text);
    if (const char* name = reference_lookup(loaded, "core", "playlist")) {
        playlist.name = name;
    }
    playlist.folder = library_folder + playlist.name;
    configuration_scan();
    std::string additions = "[trax]\n";
    for (Track& track : playlist.tracks) {
        std::string key = track_key(track);
        const char* tag = reference_lookup(loaded, "trax", key.c_str());
        // A listed tag counts only if the key's exact spelling also occurs somewhere in the text:
        // for "Live\b.ogg", a file holding just "live\b.ogg = FE" gives "ALL".
        if (!ini_key_fits(key)) {
            track.tag = "ALL";
        } else if (whole.find(key) != std::string_view::npos && tag) {
            track.tag = tag;
        } else {
            additions += key + " = ALL\n";
            track.tag = "ALL";
        }
    }
    std::free(text);
    IniDocument* added = ini_doc_from_text(additions.data(), additions.size());
    // Merged after the loop, so every lookup above saw the file as it was read.
    reference_merge(loaded, added);
    ini_doc_free(added);
    write_configuration_file(loaded, config_path);
    ini_doc_free(loaded);
}
