// A setting of "core" that the player changes in the game, put into the
// configuration file while the game runs (the volume, the shuffle choice),
// and what the end of the process may still put there:
//
//   if (!store_core_setting("volume", "60")) { /* GetLastError: the file stayed as it was */ }
//   store_core_settings_at_exit({{"volume", "70"}});   // the loader's detach, nothing else running
//
// Each store, and the start-up's write, keeps in memory the document the
// file holds, so that the end of the process need not read the file.
#pragma once

#include <windows.h>

#include <span>
#include <string>

#include "config/ini_document.h"

// How long the end of the process may write the file.
constexpr DWORD EXIT_STORE_BOUND_MS = 250;

// Puts `value` under `key` in "core" of the file at config_path, read again
// first so that what the player edited while the game runs stays, and
// written in one piece (write_configuration_file). False, with the file as it was,
// when it is missing, cannot be read, cannot be text (the zeros a crash
// leaves, ERROR_FILE_CORRUPT) or cannot be written (read-only): GetLastError
// tells why.
bool store_core_setting(const char* key, const std::string& value);

// Null in the plug-in; a test sets it to see a store begin to write the file
// (and to hold it there, as a slow disk does).
extern void (*configuration_store_writing)();

// Takes `doc` over as the document the file at config_path holds now, just
// written or read.
void keep_configuration(IniDocument* doc);

struct CoreSetting {
    const char* key;
    std::string value;
};

// At the end of the process, whose other threads are gone, maybe in the
// middle of a store: puts the settings into the document kept in memory and
// writes it, reading nothing and writing one file, within
// EXIT_STORE_BOUND_MS (replace_file_contents_within). False, with the file as
// it was, when no document is kept, when the file changed since it was kept
// (the player's edit is not overwritten), or when the write fails or takes
// too long.
bool store_core_settings_at_exit(std::span<const CoreSetting> settings);
