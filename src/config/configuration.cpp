#include "config/configuration.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "config/configuration_file.h"
#include "config/file_replace.h"
#include "config/ini_document.h"
#include "config/music_scan.h"
#include "config/playlist.h"
#include "config/setting_store.h"
#include "config/shuffle_setting.h"
#include "config/text_search.h"
#include "config/volume_setting.h"
#include "startup/log.h"
#include "startup/startup.h"
#include "startup/text_encoding.h"
#include "startup/windows_path.h"

std::string config_path = "zyn.x86.ini";
CoreSettings core_settings;
void (*configuration_scan)() = scan_playlist;

namespace {

constexpr char DEFAULT_TEXT[] = "[core]\nplaylist = \"Music\"\n\n[trax]\n";

struct FreeDocument {
    void operator()(IniDocument* doc) const { ini_doc_free(doc); }
};
using Document = std::unique_ptr<IniDocument, FreeDocument>;

// A key of any length keeps its whole line (a 512-byte formatter would cut
// it, and the line feed with it).
void append_all_line(std::string& text, const std::string& key) {
    text += key;
    text += " = ALL\n";
}

// An entry that exists; when the answer is unsure (the query itself
// failed), it counts as existing, so that a file is never created over it.
bool something_exists(const std::string& path) {
    if (GetFileAttributesW(windows_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// A name as one log line: line breaks and tabs escaped.
std::string one_line(const std::string& name) {
    std::string shown;
    for (char c : name) {
        switch (c) {
            case '\n': shown += "\\n"; break;
            case '\r': shown += "\\r"; break;
            case '\t': shown += "\\t"; break;
            default: shown += c; break;
        }
    }
    return shown;
}

// A track whose key the file cannot hold (it would read back as another key,
// a header or a comment, and take the lines after it along) stays out of the
// file and plays everywhere; the log names it.
bool key_fits_file(Track& track, const std::string& key) {
    if (ini_key_fits(key)) {
        return true;
    }
    track.tag = "ALL";
    log_info("Not in zyn.x86.ini, which cannot hold its name; plays everywhere: " + one_line(key));
    return false;
}

// The log says whether the player's file changed, and if not, why. The
// document is kept for what the end of the process stores.
void write_configuration(Document doc) {
    if (write_configuration_file(doc.get(), config_path)) {
        log_note("Configuration written: " + config_path);
    } else {
        log_note("Configuration not written: " + config_path + ": " +
                 windows_error_text(GetLastError()));
    }
    keep_configuration(doc.release());
}

// What a crash or a power cut leaves of a file whose write had not reached
// the disk, zeros, cannot be text; read as it is, it would empty the
// configuration. It is kept aside first. False when it could not be: then
// nothing may replace it.
bool restore_damaged_configuration() {
    const std::string kept = damaged_path(config_path);
    switch (restore_damaged_file(config_path)) {
    case FileRepair::NotDamaged:
        return true;
    case FileRepair::Restored:
        log_note("Configuration restored from " + backup_path(config_path) + ": " + config_path +
                 " could not be text, as a crash can leave it; it is kept as " + kept);
        return true;
    case FileRepair::Damaged:
        log_note("Configuration damaged, with no sound " + backup_path(config_path) + ": " +
                 config_path + " could not be text and is read as it is; it is kept as " + kept);
        return true;
    case FileRepair::LeftAlone:
        break;
    }
    log_note("Configuration damaged and left as it is: " + config_path +
             " could not be text, and could not be kept as " + kept + ": " +
             windows_error_text(GetLastError()));
    return false;
}

void create_configuration() {
    std::string text = DEFAULT_TEXT;
    for (Track& track : playlist.tracks) {
        std::string key = track_key(track);
        if (key_fits_file(track, key)) {
            append_all_line(text, key);
        }
    }
    Document doc(ini_doc_from_text(text.data(), text.size()));
    if (doc) {
        write_configuration(std::move(doc));
    }
}

// Tags the tracks from the loaded document; gives the lines of the tracks it
// does not list.
std::string tag_tracks(IniDocument* loaded) {
    std::size_t count = playlist.tracks.size();
    std::vector<std::string> keys;
    keys.reserve(count);
    std::vector<char> listed(count, 0);
    // A listed key of other letter case counts only when the track's key
    // occurs in the file's text all the same; those are searched together.
    std::vector<std::size_t> unsure;
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back(track_key(playlist.tracks[i]));
        if (!key_fits_file(playlist.tracks[i], keys[i])) {
            listed[i] = 1;  // kept out of the file: no line to add
            continue;
        }
        IniEntry entry = ini_doc_find(loaded, "trax", keys[i].c_str());
        if (!entry.value) {
            continue;
        }
        playlist.tracks[i].tag = entry.value;
        if (keys[i] == entry.key) {
            listed[i] = 1;  // the key itself is in the text
        } else {
            unsure.push_back(i);
        }
    }
    if (!unsure.empty()) {
        char* text = ini_doc_to_text(loaded);
        std::vector<std::string_view> patterns;
        for (std::size_t i : unsure) {
            patterns.push_back(keys[i]);
        }
        std::vector<char> occurs = find_occurrences(text ? text : "", patterns);
        std::free(text);
        for (std::size_t n = 0; n < unsure.size(); ++n) {
            listed[unsure[n]] = occurs[n];
        }
    }
    std::string additions = "[trax]\n";
    for (std::size_t i = 0; i < count; ++i) {
        if (!listed[i]) {
            append_all_line(additions, keys[i]);
            playlist.tracks[i].tag = "ALL";
        }
    }
    return additions;
}

}  // namespace

const std::string& module_folder() {
    static const std::string folder = [] {
        std::vector<wchar_t> path(512);
        for (;;) {
            DWORD length = GetModuleFileNameW(module_handle, path.data(),
                                              static_cast<DWORD>(path.size()));
            if (length < path.size() || path.size() >= 32768) {
                path.resize(length);
                break;
            }
            path.resize(path.size() * 2);
        }
        std::wstring name(path.begin(), path.end());
        std::size_t slash = name.find_last_of(L'\\');
        name.erase(slash == std::wstring::npos ? 0 : slash);
        name += L'\\';
        std::vector<wchar_t> full(512);
        DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()),
                                        full.data(), nullptr);
        if (length >= full.size()) {
            full.resize(length + 1);
            length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                      nullptr);
        }
        return utf8_from_wide(length ? std::wstring_view(full.data(), length) : name);
    }();
    return folder;
}

void load_configuration() { load_configuration_in(module_folder()); }

void load_configuration_in(const std::string& library_folder) {
    config_path = library_folder + "zyn.x86.ini";
    if (!something_exists(config_path)) {
        playlist.name = "Music";
        playlist.folder = library_folder + playlist.name;
        configuration_scan();
        create_configuration();
        return;
    }
    Document loaded(restore_damaged_configuration() ? read_configuration_file(config_path)
                                                    : nullptr);
    if (!loaded) {
        // Whatever is there stays as it is.
        playlist.name = "Music";
        playlist.folder = library_folder + playlist.name;
        configuration_scan();
        for (Track& track : playlist.tracks) {
            track.tag = "ALL";
        }
        return;
    }
    if (const char* name = ini_doc_lookup(loaded.get(), "core", "playlist")) {
        playlist.name = name;
    }
    if (const char* toast = ini_doc_lookup(loaded.get(), "core", "toast")) {
        core_settings.toast = std::string(toast) != "0";
    }
    core_settings.volume = volume_from_text(ini_doc_lookup(loaded.get(), "core", "volume"));
    core_settings.shuffle = shuffle_from_text(ini_doc_lookup(loaded.get(), "core", "shuffle"));
    const PadChord chord = pad_chord_from_text(ini_doc_lookup(loaded.get(), "core", "pad_chord"));
    core_settings.pad_chord = chord.buttons;
    if (!chord.error.empty()) {
        log_note(chord.error);
    }
    playlist.folder = library_folder + playlist.name;
    configuration_scan();
    std::string additions = tag_tracks(loaded.get());
    Document added(ini_doc_from_text(additions.data(), additions.size()));
    if (added) {
        ini_doc_merge(loaded.get(), added.get());
    }
    write_configuration(std::move(loaded));
}
