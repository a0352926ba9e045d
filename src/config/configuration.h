// The configuration file "zyn.x86.ini" beside the plug-in: it names the music
// folder ("core" / "playlist", default "Music", relative to the plug-in's
// folder) and gives every track a tag ("trax" / the track's key). The start-up
// loads it once:
//
//   load_configuration();   // playlist.name, folder and tracks with their tags
//
// A missing file is created with every track listed as "ALL"; an existing
// one is completed with the tracks it does not list yet (new keys on top of
// "trax") and written back in the writer's form, in UTF-8 with a byte-order
// mark (config/configuration_file.h: a file in UTF-16 or an older one in the
// ANSI code page is read as such, and is UTF-8 from then on), the old one
// kept as "zyn.x86.ini.bak" (config/file_replace.h); the document written
// stays in memory for the end of the process (config/setting_store.h). A
// file that cannot be text (the zeros a crash leaves) is first kept aside as
// "zyn.x86.ini.damaged" and restored from a sound backup, and the log says
// so. Paths and names are UTF-8, of any length. A file that exists but
// cannot be read, or is damaged and cannot be kept aside, is never written:
// the playlist then gets its defaults and every track "ALL". A track whose name a key cannot hold ("[Live] x.mp3", ";x.mp3",
// "a=b.mp3", " x.mp3": see ini_key_fits) is never listed: it plays
// everywhere ("ALL"), and each start names it once in the log.
#pragma once

#include <cstdint>
#include <string>

#include "config/pad_chord_setting.h"
#include "config/volume_setting.h"

// "zyn.x86.ini" until the configuration is loaded, then its full path.
extern std::string config_path;

// Settings of "core", read at start-up when present.
struct CoreSettings {
    bool toast = true;  // "toast" = "0" turns the now-playing toast off; never written
    // "volume": the music volume at start, 0 to 100 (volume_setting.h, which
    // also writes it back once the player has moved the slider).
    std::int32_t volume = DEFAULT_VOLUME;
    // "shuffle" = "0" plays in the scan's order (shuffle_setting.h, which
    // also writes it back once the player has changed the choice).
    bool shuffle = true;
    // "pad_chord": the pad's buttons that show and hide the control window
    // (pad_chord_setting.h); never written.
    std::uint16_t pad_chord = DEFAULT_PAD_CHORD;
};
extern CoreSettings core_settings;

// The full path of the plug-in's folder, ending in one backslash; UTF-8.
const std::string& module_folder();

void load_configuration();

// The scan that loading runs once the playlist folder is known: scan_playlist.
// The benchmark hands in a ready track list here, to time the configuration's
// own work apart from the walk.
extern void (*configuration_scan)();

// load_configuration for a plug-in living in `library_folder` (ending in a
// backslash): what load_configuration does once module_folder is known.
void load_configuration_in(const std::string& library_folder);
