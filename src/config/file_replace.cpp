#include "config/file_replace.h"

#include <windows.h>

#include <cstdio>

#include "startup/text_encoding.h"

std::string replacement_path(const std::string& path) { return path + ".new"; }

bool replace_file_contents(const std::string& path, std::string_view bytes) {
    const std::wstring wide_path = wide_from_utf8(path);
    DWORD attributes = GetFileAttributesW(wide_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        // The player protected it (a rename would replace it all the same).
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const std::wstring temporary = wide_from_utf8(replacement_path(path));
    std::FILE* file = _wfopen(temporary.c_str(), L"wb");
    if (!file) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written && MoveFileExW(temporary.c_str(), wide_path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return false;
}
