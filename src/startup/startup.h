// The plug-in's life starts here: the attach handler starts one thread that
// prepares everything and ends; the game's own threads do the rest.
#pragma once

#include <windows.h>

#include <atomic>

#include "startup/host_game.h"

// The plug-in's own module, stored by the attach handler.
extern HMODULE module_handle;

// Set by the start-up step that first changes the game's code or places a
// hook. From then on a failing start-up must not unload the library: the
// game would jump into freed code.
extern std::atomic<bool> game_code_changed;

// Before the game's code first jumps into this library: sets
// game_code_changed and pins the library in the process, so that no
// FreeLibrary, the loader's or another program's, can unload it under the
// jumps.
void keep_library_loaded();

// Null in the plug-in; a test build sets it to see each start-up step end
// ("detect", "patches", "configuration", "render", "enable").
extern void (*startup_step_done)(const char* step);

// Looks for the known executables in the current directory, sets game_id and
// logs the result. Throws std::filesystem::filesystem_error ("exists") when an
// existence query fails for another reason than a missing entry.
void detect_game();

// The start-up thread's routine; its parameter is the module handle.
DWORD WINAPI startup_thread(LPVOID module);

// Exit code of a start-up thread that failed and went through the guard.
constexpr DWORD STARTUP_FAILED_EXIT_CODE = 0xDECEA5ED;
