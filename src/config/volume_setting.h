// The music volume kept in the configuration file ("core" / "volume"), so
// that the slider's setting outlives the game:
//
//   core_settings.volume = volume_from_text(ini_doc_lookup(doc, "core", "volume"));
//   if (!store_volume(v)) { /* GetLastError: the file stayed as it was */ }
#pragma once

#include <cstdint>

constexpr std::int32_t DEFAULT_VOLUME = 25;

// A whole number from 0 to 100, written in decimal digits alone ("7", "100",
// "007"); DEFAULT_VOLUME for anything else, nullptr included.
std::int32_t volume_from_text(const char* text);

// Puts `volume` into the file at config_path, read again first so that what
// the player edited while the game runs stays, and written in one piece
// (write_configuration_file). False, with the file as it was, when it is missing,
// cannot be read or cannot be written (read-only): GetLastError tells why.
bool store_volume(std::int32_t volume);
