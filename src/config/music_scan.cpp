#include "config/music_scan.h"

#include <windows.h>

#include <memory>

namespace {

bool to_wide(const std::string& narrow, std::wstring& wide) {
    wide.clear();
    if (narrow.empty()) {
        return true;
    }
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(),
                                     static_cast<int>(narrow.size()), nullptr, 0);
    if (length <= 0) {
        return false;
    }
    wide.resize(length);
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(),
                               static_cast<int>(narrow.size()), wide.data(), length) == length;
}

// Appends the narrow form of `name`; false when the code page cannot hold it
// exactly (a best-fit or default character would name another file).
bool append_narrow(const wchar_t* name, std::string& out) {
    int name_length = static_cast<int>(wcslen(name));
    bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* used_default_out = utf8 ? nullptr : &used_default;
    int length = WideCharToMultiByte(CP_ACP, flags, name, name_length, nullptr, 0, nullptr,
                                     used_default_out);
    if (length <= 0 || used_default) {
        return false;
    }
    std::size_t at = out.size();
    out.resize(at + length);
    WideCharToMultiByte(CP_ACP, flags, name, name_length, out.data() + at, length, nullptr,
                        used_default_out);
    return !used_default;
}

bool has_audio_extension(const wchar_t* name, const std::vector<std::wstring>& extensions) {
    const wchar_t* dot = wcsrchr(name, L'.');
    if (!dot || dot == name) {
        return false;
    }
    for (const std::wstring& extension : extensions) {
        if (extension == dot + 1) {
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
    std::size_t wide_length;    // of the folder's wide path
    std::size_t narrow_length;  // of the folder's narrow path
};

}  // namespace

std::vector<std::string> find_audio_files(const std::string& root,
                                          std::span<const char* const> extensions) {
    std::vector<std::string> found;
    std::wstring wide;
    if (root.empty() || !to_wide(root, wide)) {
        return found;
    }
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return found;
    }
    std::vector<std::wstring> wide_extensions;
    for (const char* extension : extensions) {
        std::wstring converted;
        if (to_wide(extension, converted)) {
            wide_extensions.push_back(converted);
        }
    }

    // Depth first with an explicit stack: a deep tree must not exhaust the
    // start-up thread's stack.
    std::string narrow = root;
    std::vector<Level> levels;
    WIN32_FIND_DATAW entry;
    HANDLE listing = open_listing(wide, entry);
    if (listing == INVALID_HANDLE_VALUE) {
        return found;
    }
    levels.push_back({listing, wide.size(), narrow.size()});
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
        bool candidate = !is_folder && has_audio_extension(name, wide_extensions);
        if (!is_folder && !candidate) {
            continue;
        }
        wide.resize(level.wide_length);
        narrow.resize(level.narrow_length);
        if (wide.back() != L'\\' && wide.back() != L'/') {
            wide += L'\\';
        }
        wide += name;
        narrow += '\\';
        if (!append_narrow(name, narrow)) {
            continue;  // nothing below such a name has a narrow path either
        }
        if (candidate) {
            if (!is_link || link_names_a_file(wide)) {
                found.push_back(narrow);
            }
            continue;
        }
        HANDLE sub = open_listing(wide, entry);
        if (sub != INVALID_HANDLE_VALUE) {
            levels.push_back({sub, wide.size(), narrow.size()});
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
