/*
 * Wraps a Win32 file handle in an SDL_RWops whose callbacks serve size, seek, read and close from
 * that handle and refuse writes. open_music_file stores the handle in hidden.unknown.data1, where
 * handle_of finds it for the callbacks. From then on the SDL_RWops owns it, until file_close
 * releases both.
 */
#include "player/music_file.h"

#include <windows.h>

#include "startup/windows_path.h"

namespace {

HANDLE handle_of(SDL_RWops* file) { return static_cast<HANDLE>(file->hidden.unknown.data1); }

Sint64 SDLCALL file_size(SDL_RWops* file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_of(file), &size) ? size.QuadPart : -1;
}

Sint64 SDLCALL file_seek(SDL_RWops* file, Sint64 offset, int whence) {
    const DWORD method = whence == RW_SEEK_SET   ? FILE_BEGIN
                         : whence == RW_SEEK_CUR ? FILE_CURRENT
                         : whence == RW_SEEK_END ? FILE_END
                                                 : MAXDWORD;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    // MAXDWORD marks an unknown whence and fails before the system call; SDL_SetError returns -1,
    // which becomes the result.
    if (method == MAXDWORD || !SetFilePointerEx(handle_of(file), distance, &position, method)) {
        return SDL_SetError("Can't seek in the music file");
    }
    return position.QuadPart;
}

size_t SDLCALL file_read(SDL_RWops* file, void* buffer, size_t size, size_t count) {
    // Keeps the division from dividing by zero and the byte count within a DWORD: for size 4, a
    // count above 1073741823 is refused.
    if (size == 0 || count > MAXDWORD / size) {
        return 0;
    }
    DWORD read = 0;
    if (!ReadFile(handle_of(file), buffer, static_cast<DWORD>(size * count), &read, nullptr)) {
        SDL_SetError("Can't read the music file");
        return 0;
    }
    // Counts whole items only: 10 bytes read at size 4 give 2. At the end of the file ReadFile
    // succeeds with 0 bytes, giving 0.
    return read / size;
}

size_t SDLCALL file_write(SDL_RWops*, const void*, size_t, size_t) {
    SDL_SetError("music files are read only");
    return 0;
}

int SDLCALL file_close(SDL_RWops* file) {
    // Closed before SDL_FreeRW, which frees the structure that holds the handle.
    const BOOL closed = CloseHandle(handle_of(file));
    SDL_FreeRW(file);
    return closed ? 0 : -1;
}

}  // namespace

SDL_RWops* open_music_file(const wchar_t* path) {
    const HANDLE handle = CreateFileW(
        long_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SDL_SetError("Can't open the music file (Windows error %lu)", GetLastError());
        return nullptr;
    }
    SDL_RWops* file = SDL_AllocRW();
    if (file == nullptr) {
        // Nothing owns the handle yet, so it would leak here.
        CloseHandle(handle);
        return nullptr;
    }
    file->type = SDL_RWOPS_UNKNOWN;
    file->size = file_size;
    file->seek = file_seek;
    file->read = file_read;
    file->write = file_write;
    file->close = file_close;
    file->hidden.unknown.data1 = handle;
    return file;
}
