// A music file opened for the decoders as an SDL_RWops, shared with every
// other program: a tag editor may rewrite or delete the file while it plays
// (the decoders, bounded by music_decoder.h, then read what is there).
//
//   SDL_RWops* file = open_music_file(wide_from_utf8(path).c_str());
//   OpenedMusic music = open_music(file, path);   // takes it over
#pragma once

#include <SDL.h>

// Read only, with read, write and delete sharing, at any length of the path
// (startup/windows_path.h). nullptr (and SDL_GetError
// says why) when it cannot be opened.
SDL_RWops* open_music_file(const wchar_t* path);
