// The measured loudness of tracks, kept in a file of ours beside the
// configuration ("zyn.x86.loudness"), so that a file is measured once: one
// line per measurement, keyed by the track's path, size and time of its last
// change. A file that changed is measured again; its new line wins.
//
//   LoudnessStore store;
//   load_loudness_store(store, "C:\\Game\\zyn.x86.loudness");   // once
//   if (auto stamp = file_stamp(track_file_path(path))) {
//       if (auto measured = stored_loudness(store, path, *stamp)) ...
//       keep_loudness(store, path, *stamp, measured);   // appended to the file
//   }
//
// The file is UTF-8 text: "size<TAB>time<TAB>LUFS<TAB>dBTP<TAB>path" lines,
// the time in 100 ns units since 1601 (Windows' file time), the loudness
// and the peak with two decimals ("-inf" for silence). It is outside input:
// a line that does not read whole is passed over, and a file that cannot be
// read or written leaves the measurements in memory. Paths are UTF-8. Not
// thread-safe: one thread (the loudness worker's) uses a store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "player/loudness.h"

// Its name, in the folder of the configuration file.
constexpr const char* LOUDNESS_FILE_NAME = "zyn.x86.loudness";

struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t modified = 0;  // 100 ns units since 1601
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`, in the form Windows takes it; nothing
// when it cannot be read.
std::optional<FileStamp> file_stamp(const std::wstring& path);

struct StoredLoudness {
    FileStamp stamp;
    Loudness loudness;
};

struct LoudnessStore {
    std::string file;  // empty: in memory only
    std::unordered_map<std::string, StoredLoudness> tracks;
};

// The measurements of `file`, each track's last line; a missing file gives
// none, and is made at the first keep_loudness. A file that holds many lines
// of files measured again is written anew with the last ones only.
void load_loudness_store(LoudnessStore& store, const std::string& file);

std::optional<Loudness> stored_loudness(const LoudnessStore& store, const std::string& path,
                                        const FileStamp& stamp);

// Remembers the measurement and appends its line to the file.
void keep_loudness(LoudnessStore& store, const std::string& path, const FileStamp& stamp,
                   const Loudness& loudness);

// One line of the file, without its end; and back, nothing for a line that
// does not read whole.
std::string loudness_line(const std::string& path, const StoredLoudness& stored);
std::optional<std::pair<std::string, StoredLoudness>> loudness_from_line(const std::string& line);
