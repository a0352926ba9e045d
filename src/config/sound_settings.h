// The sound of the tracks, set in the configuration file's "core": the
// loudness every track is levelled to, and the crossfade between tracks.
//
//   [core]
//   level = "-18"        ; LUFS; "off" plays the tracks as they are
//   crossfade = "3"      ; seconds, 0 to 10 (0: one track right after the other)
//
//   core_settings.level = level_from_text(ini_doc_lookup(doc, "core", "level"));
//   core_settings.crossfade_ms = crossfade_from_text(ini_doc_lookup(doc, "core", "crossfade"));
//   if (!store_crossfade(3000)) { /* GetLastError: the file stayed as it was */ }
//
// The level is read only; the crossfade is written back once the player
// changes it in the control window, as the volume is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr double DEFAULT_LEVEL = -18;  // LUFS: ReplayGain 2.0's reference
constexpr double LOWEST_LEVEL = -70;
constexpr double HIGHEST_LEVEL = -5;
constexpr std::int32_t MAX_CROSSFADE_MS = 10000;

// The target loudness in LUFS, or nothing for "off" (in any letter case): a
// number from LOWEST_LEVEL to HIGHEST_LEVEL ("-18", "-16.5", "-23 LUFS");
// DEFAULT_LEVEL for anything else, nullptr included.
std::optional<double> level_from_text(const char* text);

// Seconds from 0 to 10, whole or with decimals ("3", "2.5"), as milliseconds;
// 0 for anything else, nullptr included.
std::int32_t crossfade_from_text(const char* text);

// "3" for 3000, "2.5" for 2500: what store_crossfade writes.
std::string crossfade_text(std::int32_t milliseconds);

// Puts the crossfade into the file at config_path as store_core_setting does
// (config/setting_store.h), with its failures.
bool store_crossfade(std::int32_t milliseconds);
