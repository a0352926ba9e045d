// A setting of "core" that the player changes in the game, put into the
// configuration file while the game runs (the volume, the shuffle choice):
//
//   if (!store_core_setting("volume", "60")) { /* GetLastError: the file stayed as it was */ }
#pragma once

#include <string>

// Puts `value` under `key` in "core" of the file at config_path, read again
// first so that what the player edited while the game runs stays, and
// written in one piece (write_configuration_file). False, with the file as it was,
// when it is missing, cannot be read or cannot be written (read-only):
// GetLastError tells why.
bool store_core_setting(const char* key, const std::string& value);
