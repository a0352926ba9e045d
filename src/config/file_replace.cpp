#include "config/file_replace.h"

#include <windows.h>

#include "startup/text_encoding.h"

namespace {

// False when the file cannot be opened or read whole.
bool read_whole(const std::string& path, std::string& bytes) {
    HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    bool whole = GetFileSizeEx(file, &size) && size.QuadPart < (1 << 30);
    if (whole) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        whole = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                read == bytes.size();
    }
    CloseHandle(file);
    return whole;
}

bool sound(std::string_view bytes) {
    return !bytes.empty() && bytes.find('\0') == std::string_view::npos;
}

// Written beside, flushed, then renamed over `path`: the data is on the disk
// before the name points at it.
bool write_then_rename(const std::string& path, std::string_view bytes) {
    const std::wstring temporary = wide_from_utf8(replacement_path(path));
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr) &&
                 written == bytes.size();
    whole = FlushFileBuffers(file) && whole;
    whole = CloseHandle(file) && whole;
    if (whole && MoveFileExW(temporary.c_str(), wide_from_utf8(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return false;
}

}  // namespace

std::string replacement_path(const std::string& path) { return path + ".new"; }

std::string backup_path(const std::string& path) { return path + ".bak"; }

bool replace_file_contents(const std::string& path, std::string_view bytes) {
    const std::wstring wide_path = wide_from_utf8(path);
    DWORD attributes = GetFileAttributesW(wide_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        // The player protected it (a rename would replace it all the same).
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string old;
    if (read_whole(path, old) && sound(old)) {
        write_then_rename(backup_path(path), old);
    }
    return write_then_rename(path, bytes);
}

FileRepair restore_damaged_file(const std::string& path) {
    std::string bytes;
    if (!read_whole(path, bytes) || bytes.find('\0') == std::string::npos) {
        return FileRepair::NotDamaged;
    }
    std::string backup;
    const bool restored =
        read_whole(backup_path(path), backup) && sound(backup) && write_then_rename(path, backup);
    return restored ? FileRepair::Restored : FileRepair::Damaged;
}
