#include "config/music_scan.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "startup/log.h"
#include "startup/text_encoding.h"
#include "startup/windows_path.h"

namespace {

// The extension (after the last '.', not a leading one) is one of the
// list's, ASCII letter case ignored.
bool has_audio_extension(const std::wstring& name, std::span<const char* const> extensions) {
    const std::size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos || dot == 0) {
        return false;
    }
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    for (const char* extension : extensions) {
        std::size_t at = dot + 1;
        const char* wanted = extension;
        while (at < name.size() && *wanted &&
               lower(name[at]) == static_cast<unsigned char>(*wanted)) {
            ++at;
            ++wanted;
        }
        if (at == name.size() && *wanted == 0) {
            return true;
        }
    }
    return false;
}

// NTFS's order: names compared by their upper-case UTF-16 code units; two
// names a case-sensitive file system holds in both spellings, by their
// code units.
bool comes_before(const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                           static_cast<int>(b.size()), TRUE);
    return order == CSTR_EQUAL || order == 0 ? a < b : order == CSTR_LESS_THAN;
}

// A folder or a file by what it is, not by the path that reached it.
struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const Identity&) const = default;
};

// The identity of what `path` leads to, following links; nothing for a
// link that leads nowhere. `folder` says whether it is a folder.
std::optional<Identity> identity_of(const std::wstring& path, bool* folder = nullptr) {
    HANDLE handle = CreateFileW(long_form(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    if (folder) {
        *folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    }
    return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

struct Entry {
    std::wstring name;
    DWORD attributes;
};

// The folder's entries in name order, "." and ".." left out; false when it
// cannot be read (GetLastError tells why).
bool read_folder(const std::wstring& folder, std::vector<Entry>& entries) {
    std::wstring pattern = folder;
    if (pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileExW(long_form(pattern).c_str(), FindExInfoBasic, &entry,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;  // nothing in it
    }
    do {
        const wchar_t* name = entry.cFileName;
        if (!(name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)))) {
            entries.push_back({name, entry.dwFileAttributes});
        }
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return comes_before(a.name, b.name); });
    return true;
}

void note_passed_over(const std::string& path, const std::string& why) {
    log_note("Passed over in the music folder: " + path + ": " + why);
}

// One folder of the walk: its entries and how far the walk is in them.
struct Level {
    std::wstring wide;  // exact
    std::string utf8;
    std::vector<Entry> entries;
    std::size_t next = 0;
};

// The walk, depth first with an explicit stack: a deep tree must not
// exhaust the start-up thread's stack.
struct Walk {
    std::span<const char* const> extensions;
    std::unordered_map<std::string, std::wstring>* exact_paths;
    std::vector<std::string> found;
    std::vector<Level> levels;
    // Folders are told apart by identity only once a link to a folder is
    // met: until then the walk keeps the paths of the folders it entered,
    // and works out their identities then, so a library without links pays
    // nothing for it.
    bool links_met = false;
    std::vector<std::wstring> entered_paths;
    std::vector<Identity> entered;

    bool was_entered(const Identity& identity) const {
        return std::find(entered.begin(), entered.end(), identity) != entered.end();
    }

    void meet_first_link() {
        links_met = true;
        for (const std::wstring& path : entered_paths) {
            if (const auto identity = identity_of(path)) {
                entered.push_back(*identity);
            }
        }
        entered_paths.clear();
    }

    // Enters the folder unless it was entered before (through a link, or
    // it is one the walk is inside).
    void enter(std::wstring wide, std::string utf8, bool link) {
        if (link && !links_met) {
            meet_first_link();
        }
        if (links_met) {
            const auto identity = identity_of(wide);
            if (!identity) {
                note_passed_over(utf8, link ? "a link that leads nowhere"
                                            : windows_error_text(GetLastError()));
                return;
            }
            if (was_entered(*identity)) {
                note_passed_over(utf8, "a folder the walk has been in already");
                return;
            }
            entered.push_back(*identity);
        } else {
            entered_paths.push_back(wide);
        }
        Level level{std::move(wide), std::move(utf8), {}, 0};
        if (!read_folder(level.wide, level.entries)) {
            note_passed_over(level.utf8, windows_error_text(GetLastError()));
            return;
        }
        levels.push_back(std::move(level));
    }

    void add_file(const std::wstring& wide, const std::string& utf8) {
        if (exact_paths != nullptr && has_unpaired_surrogate(wide) &&
            !exact_paths->emplace(utf8, wide).second) {
            note_passed_over(utf8, "its name is another track's but for a character that UTF-8 "
                                   "cannot hold");
            return;
        }
        found.push_back(utf8);
    }

    void step() {
        Level& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            return;
        }
        const Entry& entry = level.entries[level.next++];
        const bool is_folder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
        const bool is_link = entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        const bool candidate = !is_folder && has_audio_extension(entry.name, extensions);
        if (!is_folder && !candidate) {
            return;
        }
        std::wstring wide = level.wide;
        if (wide.back() != L'\\' && wide.back() != L'/') {
            wide += L'\\';
        }
        wide += entry.name;
        std::string utf8 = level.utf8 + '\\' + utf8_from_wide(entry.name);
        if (is_folder) {
            enter(std::move(wide), std::move(utf8), is_link);
            return;
        }
        bool folder = false;
        if (is_link && (!identity_of(wide, &folder) || folder)) {
            note_passed_over(utf8, "a link that leads to no file");
            return;
        }
        add_file(wide, utf8);
    }
};

}  // namespace

std::vector<std::string> find_audio_files(const std::string& root,
                                          std::span<const char* const> extensions,
                                          std::unordered_map<std::string, std::wstring>*
                                              exact_paths) {
    const std::wstring wide = wide_from_utf8(root);
    if (wide.empty()) {
        return {};
    }
    const DWORD attributes = GetFileAttributesW(long_form(wide).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {};
    }
    Walk walk{extensions, exact_paths, {}, {}, false, {}, {}};
    walk.enter(wide, root, false);
    while (!walk.levels.empty()) {
        walk.step();
    }
    return std::move(walk.found);
}

void scan_playlist() {
    for (std::string& path :
         find_audio_files(playlist.folder, AUDIO_EXTENSIONS, &playlist.exact_paths)) {
        playlist.tracks.push_back(Track{std::move(path), "N/A"});
    }
}

std::string track_key(const Track& track) {
    std::size_t prefix = playlist.folder.size() + 1;
    return track.path.size() < prefix ? std::string() : track.path.substr(prefix);
}

std::wstring track_file_path(const std::string& path) {
    const auto exact = playlist.exact_paths.find(path);
    return long_form(exact != playlist.exact_paths.end() ? exact->second : wide_from_utf8(path));
}
