// What Windows' file system does and Wine's does not, stood in for by hooks
// on kernel32's file calls in the test's own process, while a scope lives:
//
//   test::FileSystemRules rules;
//   rules.path_limit = true;
//   test::FileSystemStandIn stand_in(rules);   // the code under test runs now
//
// - path_limit: a path of MAX_PATH (260) characters or more fails with
//   ERROR_PATH_NOT_FOUND unless it has the "\\?\" prefix; a prefixed path
//   with '/' or a "." or ".." part fails with ERROR_INVALID_NAME, as
//   Windows takes such a path as it stands.
// - unsorted_listings: a folder's listing comes in the reverse of name
//   order, as FAT32, exFAT or a server may give it (Wine sorts by name).
// - refuses_new_files: a folder (its full path) in which no file may be
//   made, renamed or deleted (ERROR_ACCESS_DENIED), while the files already
//   there may be written: a game in Program Files with only the
//   configuration file's rights changed.
// - opens: when given, gets each path CreateFileW is asked for, with the
//   access asked.
// - shown_names: {shown, real}: a listing shows the entry `real` as `shown`,
//   and a path holding `shown` as one of its parts reaches `real`: a name
//   that Wine cannot hold (a lone UTF-16 surrogate) stood in by one it can.
//
// Only calls made through the hooked exports see the rules: CreateFileW,
// FindFirstFileExW, FindNextFileW, FindClose, GetFileAttributesW,
// GetFileAttributesExW, MoveFileExW and DeleteFileW. One scope at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test {

struct FileSystemRules {
    bool path_limit = false;
    bool unsorted_listings = false;
    std::wstring refuses_new_files;
    std::vector<std::pair<std::wstring, std::wstring>> shown_names;
    std::vector<std::pair<std::wstring, unsigned long>>* opens = nullptr;
};

struct FileSystemStandIn {
    explicit FileSystemStandIn(FileSystemRules rules);
    ~FileSystemStandIn();
    FileSystemStandIn(const FileSystemStandIn&) = delete;
    FileSystemStandIn& operator=(const FileSystemStandIn&) = delete;
};

}  // namespace test
