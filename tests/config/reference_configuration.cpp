#include "reference_configuration.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "config/configuration.h"
#include "config/music_scan.h"
#include "config/playlist.h"

const char* reference_lookup(const IniDocument* doc, const char* section, const char* key) {
    std::string_view current;
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            current = p + 1;
            p = ini_next_token(p, doc->end);
            continue;
        }
        const char* value = ini_next_token(p, doc->end);
        if ((!section || ini_same_name(section, current)) && ini_same_name(p, key)) {
            return value;
        }
        p = ini_next_token(value, doc->end);
    }
    return nullptr;
}

int reference_merge(IniDocument* dest, const IniDocument* source) {
    const char* section = nullptr;
    for (const char* p = ini_first_token(source); p < source->end;) {
        if (*p == '[') {
            section = p + 1;
            p = ini_next_token(p, source->end);
            continue;
        }
        const char* value = ini_next_token(p, source->end);
        if (!section || !ini_doc_put(dest, section, p, value)) {
            return 0;
        }
        p = ini_next_token(value, source->end);
    }
    return 1;
}

void reference_load_configuration_in(const std::string& library_folder) {
    config_path = library_folder + "zyn.x86.ini";
    if (GetFileAttributesA(config_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::string text = "[core]\nplaylist = \"Music\"\n\n[trax]\n";
        playlist.name = "Music";
        playlist.folder = library_folder + "Music";
        configuration_scan();
        for (Track& track : playlist.tracks) {
            if (ini_key_fits(track_key(track))) {
                text += track_key(track) + " = ALL\n";
            } else {
                track.tag = "ALL";
            }
        }
        IniDocument* doc = ini_doc_from_text(text.data(), text.size());
        ini_doc_write_file(doc, config_path.c_str());
        ini_doc_free(doc);
        return;
    }
    IniDocument* loaded = ini_doc_read_file(config_path.c_str());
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
    reference_merge(loaded, added);
    ini_doc_free(added);
    ini_doc_write_file(loaded, config_path.c_str());
    ini_doc_free(loaded);
}
