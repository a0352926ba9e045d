// The scan of the playlist folder: every file below it whose extension is an
// audio extension becomes a track. Each folder's entries come in the order
// of their names (letter case aside, as NTFS lists them), whatever order
// the file system gives them in (FAT32 and exFAT give the order of making,
// a server its own), a sub-folder's contents right after the sub-folder
// itself.
//
//   playlist.folder = module_folder() + "Music";
//   scan_playlist();                        // once per process
//   track_key(playlist.tracks[0]);          // "Live\\g.wav"
//   CreateFileW(track_file_path(playlist.tracks[0].path).c_str(), ...);
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/playlist.h"

// Full UTF-8 paths of the files below `root` (UTF-8) whose extension (after
// the last '.', not a leading one) is one of `extensions` (lower case), in
// any letter case, in the order above. Empty when `root` is missing or not
// a folder. Each path is `root`, one backslash and the path below `root`,
// with every name's own spelling; paths of any length are read.
//
// Links to files count, and links to folders and junctions are entered, each
// folder once: a link to a folder the walk has entered already, or to one
// it is inside (a loop), is passed over. So are a link that leads nowhere
// and a folder that cannot be read. Each is named in the log.
//
// A name that holds a lone half of a UTF-16 surrogate pair, which no UTF-8
// text spells, has U+FFFD in its place; its exact wide path goes into
// `exact_paths`, by its UTF-8 path. Of two such paths that give the same
// UTF-8 path the second is passed over.
std::vector<std::string> find_audio_files(const std::string& root,
                                          std::span<const char* const> extensions,
                                          std::unordered_map<std::string, std::wstring>*
                                              exact_paths = nullptr);

// Appends one track tagged "N/A" per audio file of playlist.folder, and
// fills playlist.exact_paths. It never clears the list: call it once.
void scan_playlist();

// The track's path relative to playlist.folder ("" when it is not below it):
// its key in the configuration's "trax" section.
std::string track_key(const Track& track);

// The path by which Windows opens the track whose `path` this is: its exact
// name (playlist.exact_paths), in the long form where it is long
// (startup/windows_path.h).
std::wstring track_file_path(const std::string& path);
