// The scan of the playlist folder: every file below it whose extension is an
// audio extension becomes a track, in the order the platform lists the
// entries, a sub-folder's contents right after the sub-folder itself.
//
//   playlist.folder = module_folder() + "Music";
//   scan_playlist();                        // once per process
//   track_key(playlist.tracks[0]);          // "Live\\g.wav"
#pragma once

#include <span>
#include <string>
#include <vector>

#include "config/playlist.h"

// Full UTF-8 paths of the files below `root` (UTF-8) whose extension (after
// the last '.', not a leading one) is one of `extensions` (lower case), in
// any letter case. Empty when `root` is missing or not a folder. Links to
// files count; links to folders are not entered. A sub-folder that cannot be
// read is skipped, and so is a name that holds a lone half of a UTF-16
// surrogate pair (no UTF-8 text names it). Each path is `root`, one backslash
// and the path below `root`, with every name's own spelling.
std::vector<std::string> find_audio_files(const std::string& root,
                                          std::span<const char* const> extensions);

// Appends one track tagged "N/A" per audio file of playlist.folder. It never
// clears the list: call it once.
void scan_playlist();

// The track's path relative to playlist.folder ("" when it is not below it):
// its key in the configuration's "trax" section.
std::string track_key(const Track& track);
