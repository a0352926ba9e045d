// Replacing a file's contents so that a failure, a crash or a power cut at
// any point leaves either the old file or the new one, never a part of the
// new text; the old contents stay beside as a backup, from which a file that
// a crash damaged all the same is restored:
//
//   if (!replace_file_contents("C:\\Game\\zyn.x86.ini", text)) { /* old file as it was */ }
//   if (restore_damaged_file("C:\\Game\\zyn.x86.ini") == FileRepair::Restored) ...
//   replace_file_contents_within(path, text, 250);   // as the process ends
//
// Paths are UTF-8, of any length (startup/windows_path.h).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The bytes go into `path` + ".new" beside the file and reach the disk before
// that file takes the file's place. The old contents, when they can be text
// (could_be_text), are first kept the same way as `path` + ".bak"; a backup
// that cannot be written does not stop the replacement. Where the folder
// refuses a new file (only the file itself may be written), the file is
// written in place and flushed. False, with the old file untouched and no
// ".new" file left, when the file is marked read-only, the new file cannot
// be written whole or cannot take the old one's place; GetLastError then
// tells why.
bool replace_file_contents(const std::string& path, std::string_view bytes);

// The same for the end of the process, which must not wait for a disk: no
// backup and no flush, so one file is written (".new", or the file itself
// where the folder refuses a new one), and false, with `path` as it was,
// when writing it takes more than `bound_ms`.
bool replace_file_contents_within(const std::string& path, std::string_view bytes,
                                  DWORD bound_ms);

// Writes the bytes at the start of `file`, opened with FILE_FLAG_OVERLAPPED,
// and gives up after `bound_ms`, cancelling the write: true when they were
// written whole in time.
bool write_within(HANDLE file, std::string_view bytes, DWORD bound_ms);

// The names of the files written beside `path`.
std::string replacement_path(const std::string& path);
std::string backup_path(const std::string& path);
std::string damaged_path(const std::string& path);

enum class FileRepair {
    NotDamaged,  // also a missing or unreadable file, and an empty one
    Restored,    // kept aside as damaged_path, then its backup put in its place
    Damaged,     // kept aside as damaged_path; no sound backup to put in its place
    LeftAlone,   // it could not be kept aside: nothing may replace it
};

// A file that cannot be text (could_be_text: NUL bytes, as a power cut after
// an unflushed write leaves it) is first kept aside as `path` + ".damaged",
// so that nothing the player wrote is ever gone, and then takes the contents
// of its backup when that is sound.
FileRepair restore_damaged_file(const std::string& path);
