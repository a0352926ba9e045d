#include "config/file_replace.h"

#include <memory>

#include "startup/text_encoding.h"
#include "startup/windows_path.h"

namespace {

// False when the file cannot be opened or read whole.
bool read_whole(const std::string& path, std::string& bytes) {
    HANDLE file = CreateFileW(windows_path(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool sound(std::string_view bytes) { return !bytes.empty() && could_be_text(bytes); }

// The making of `temporary` was just refused because the folder takes no new
// file (no right to make one there), not because something holds its name,
// while `path` is a file that may be written.
bool folder_refuses(const std::wstring& temporary, const std::wstring& path) {
    if (GetLastError() != ERROR_ACCESS_DENIED) {
        return false;
    }
    const bool name_free = GetFileAttributesW(temporary.c_str()) == INVALID_FILE_ATTRIBUTES;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return name_free && attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Keeps the error of the call before across the ones that clean up after it.
template <typename CleanUp>
bool failed(CleanUp clean_up) {
    const DWORD error = GetLastError();
    clean_up();
    SetLastError(error);
    return false;
}

// Over the old contents, in place: not safe against a crash in the middle,
// which only a folder that takes no new file leaves as the way.
bool write_in_place(const std::wstring& path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                 nullptr) &&
                       written == bytes.size() && SetEndOfFile(file) && FlushFileBuffers(file);
    if (!whole) {
        return failed([&] { CloseHandle(file); });
    }
    return CloseHandle(file);
}

// Written beside, flushed, then renamed over `path`: the data is on the disk
// before the name points at it.
bool write_then_rename(const std::string& path, std::string_view bytes) {
    const std::wstring target = windows_path(path);
    const std::wstring temporary = windows_path(replacement_path(path));
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return folder_refuses(temporary, target) && write_in_place(target, bytes);
    }
    DWORD written = 0;
    bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr) &&
                 written == bytes.size();
    whole = FlushFileBuffers(file) && whole;
    whole = CloseHandle(file) && whole;
    if (whole && MoveFileExW(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    return failed([&] { DeleteFileW(temporary.c_str()); });
}

bool marked_read_only(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        // The player protected it (a rename would replace it all the same).
        SetLastError(ERROR_ACCESS_DENIED);
        return true;
    }
    return false;
}

// What a write in flight needs until it ends; left to the process's end
// when the write is abandoned, since the system may still use it.
struct PendingWrite {
    OVERLAPPED overlapped{};
    std::string bytes;
};

}  // namespace

std::string replacement_path(const std::string& path) { return path + ".new"; }

std::string backup_path(const std::string& path) { return path + ".bak"; }

std::string damaged_path(const std::string& path) { return path + ".damaged"; }

bool replace_file_contents(const std::string& path, std::string_view bytes) {
    if (marked_read_only(windows_path(path))) {
        return false;
    }
    std::string old;
    if (read_whole(path, old) && sound(old)) {
        write_then_rename(backup_path(path), old);
    }
    return write_then_rename(path, bytes);
}

bool write_within(HANDLE file, std::string_view bytes, DWORD bound_ms) {
    auto write = std::make_unique<PendingWrite>();
    write->bytes = bytes;
    write->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (write->overlapped.hEvent == nullptr) {
        return false;
    }
    DWORD written = 0;
    if (!WriteFile(file, write->bytes.data(), static_cast<DWORD>(write->bytes.size()), nullptr,
                   &write->overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            return failed([&] { CloseHandle(write->overlapped.hEvent); });
        }
        if (WaitForSingleObject(write->overlapped.hEvent, bound_ms) != WAIT_OBJECT_0) {
            CancelIoEx(file, &write->overlapped);
            // A write that does not take its cancelling at once keeps its
            // record: the system may still fill it in.
            if (WaitForSingleObject(write->overlapped.hEvent, 50) != WAIT_OBJECT_0) {
                write.release();
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
            GetOverlappedResult(file, &write->overlapped, &written, FALSE);
            CloseHandle(write->overlapped.hEvent);
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
    const bool whole = GetOverlappedResult(file, &write->overlapped, &written, FALSE) &&
                       written == write->bytes.size();
    CloseHandle(write->overlapped.hEvent);
    return whole;
}

bool replace_file_contents_within(const std::string& path, std::string_view bytes,
                                  DWORD bound_ms) {
    const std::wstring target = windows_path(path);
    if (marked_read_only(target)) {
        return false;
    }
    const std::wstring temporary = windows_path(replacement_path(path));
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (!folder_refuses(temporary, target)) {
            return false;
        }
        file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        if (!write_within(file, bytes, bound_ms)) {
            return failed([&] { CloseHandle(file); });
        }
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        const bool cut = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        return CloseHandle(file) && cut;
    }
    const bool whole = write_within(file, bytes, bound_ms);
    CloseHandle(file);
    if (whole && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    return failed([&] { DeleteFileW(temporary.c_str()); });
}

FileRepair restore_damaged_file(const std::string& path) {
    std::string bytes;
    if (!read_whole(path, bytes) || could_be_text(bytes)) {
        return FileRepair::NotDamaged;
    }
    if (!write_then_rename(damaged_path(path), bytes)) {
        return FileRepair::LeftAlone;
    }
    std::string backup;
    const bool restored =
        read_whole(backup_path(path), backup) && sound(backup) && write_then_rename(path, backup);
    return restored ? FileRepair::Restored : FileRepair::Damaged;
}
