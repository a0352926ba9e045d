// Replacing a file's contents so that a failure, a crash or a power cut at
// any point leaves either the old file or the new one, never a part of the
// new text; the old contents stay beside as a backup, from which a file that
// a crash damaged all the same is restored:
//
//   if (!replace_file_contents("C:\\Game\\zyn.x86.ini", text)) { /* old file as it was */ }
//   if (restore_damaged_file("C:\\Game\\zyn.x86.ini") == FileRepair::Restored) ...
#pragma once

#include <string>
#include <string_view>

// The bytes go into `path` + ".new" beside the file and reach the disk before
// that file takes the file's place. The old contents, when sound (not empty,
// no NUL bytes), are first kept the same way as `path` + ".bak"; a backup that
// cannot be written does not stop the replacement. False, with the old file
// untouched and no ".new" file left, when the file is marked read-only, the
// new file cannot be written whole or cannot take the old one's place;
// GetLastError then tells why. `path` is UTF-8.
bool replace_file_contents(const std::string& path, std::string_view bytes);

// The names of the files written beside `path`.
std::string replacement_path(const std::string& path);
std::string backup_path(const std::string& path);

enum class FileRepair {
    NotDamaged,  // also a missing or unreadable file, and an empty one
    Restored,
    Damaged,     // no sound backup, or it could not take the file's place
};

// A file that holds NUL bytes, as a power cut after an unflushed write leaves
// it, takes the contents of its backup when that is sound.
FileRepair restore_damaged_file(const std::string& path);
