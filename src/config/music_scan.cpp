#include "config/music_scan.h"

#include <windows.h>

#include "startup/text_encoding.h"

namespace {

// The extension (after the last '.', not a leading one) is one of the
// list's, ASCII letter case ignored.
bool has_audio_extension(const wchar_t* name, std::span<const char* const> extensions) {
    const wchar_t* dot = wcsrchr(name, L'.');
    if (!dot || dot == name) {
        return false;
    }
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    for (const char* extension : extensions) {
        const wchar_t* given = dot + 1;
        const char* wanted = extension;
        while (*given && *wanted && lower(*given) == static_cast<unsigned char>(*wanted)) {
            ++given;
            ++wanted;
        }
        if (*given == 0 && *wanted == 0) {
            return true;
        }
    }
    return false;
}

// The status of a linked entry, following the link: true for a file.
bool link_names_a_file(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;  // a broken link
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool file = GetFileInformationByHandle(handle, &info) &&
                !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    return file;
}

HANDLE open_listing(const std::wstring& folder, WIN32_FIND_DATAW& entry) {
    std::wstring pattern = folder;
    if (pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    return FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                            nullptr, FIND_FIRST_EX_LARGE_FETCH);
}

// One open folder of the walk.
struct Level {
    HANDLE listing;
    std::size_t wide_length;  // of the folder's wide path
    std::size_t utf8_length;  // of the folder's UTF-8 path
};

}  // namespace

std::vector<std::string> find_audio_files(const std::string& root,
                                          std::span<const char* const> extensions) {
    std::vector<std::string> found;
    std::wstring wide = wide_from_utf8(root);
    if (wide.empty()) {
        return found;
    }
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return found;
    }

    // Depth first with an explicit stack: a deep tree must not exhaust the
    // start-up thread's stack.
    std::string utf8 = root;
    std::vector<Level> levels;
    WIN32_FIND_DATAW entry;
    HANDLE listing = open_listing(wide, entry);
    if (listing == INVALID_HANDLE_VALUE) {
        return found;
    }
    levels.push_back({listing, wide.size(), utf8.size()});
    bool have_entry = true;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!have_entry) {
            if (!FindNextFileW(level.listing, &entry)) {
                FindClose(level.listing);
                levels.pop_back();
                continue;  // the parent's next entry
            }
        }
        have_entry = false;
        const wchar_t* name = entry.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) {
            continue;
        }
        bool is_folder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        bool is_link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (is_folder && is_link) {
            continue;  // links to folders are not entered
        }
        bool candidate = !is_folder && has_audio_extension(name, extensions);
        if (!is_folder && !candidate) {
            continue;
        }
        if (has_unpaired_surrogate(name)) {
            continue;  // no UTF-8 text names it, nor anything below it
        }
        wide.resize(level.wide_length);
        utf8.resize(level.utf8_length);
        if (wide.back() != L'\\' && wide.back() != L'/') {
            wide += L'\\';
        }
        wide += name;
        utf8 += '\\';
        utf8 += utf8_from_wide(name);
        if (candidate) {
            if (!is_link || link_names_a_file(wide)) {
                found.push_back(utf8);
            }
            continue;
        }
        HANDLE sub = open_listing(wide, entry);
        if (sub != INVALID_HANDLE_VALUE) {
            levels.push_back({sub, wide.size(), utf8.size()});
            have_entry = true;
        }
        // An unreadable sub-folder is skipped; the walk goes on.
    }
    return found;
}

void scan_playlist() {
    for (std::string& path : find_audio_files(playlist.folder, AUDIO_EXTENSIONS)) {
        playlist.tracks.push_back(Track{std::move(path), "N/A"});
    }
}

std::string track_key(const Track& track) {
    std::size_t prefix = playlist.folder.size() + 1;
    return track.path.size() < prefix ? std::string() : track.path.substr(prefix);
}
