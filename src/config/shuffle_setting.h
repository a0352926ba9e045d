// The order of play kept in the configuration file ("core" / "shuffle"):
// shuffled, as without the key, or the scan's order, "0". The key is added
// only once the player changes the choice in the control window, so the
// default file stays as it is.
//
//   core_settings.shuffle = shuffle_from_text(ini_doc_lookup(doc, "core", "shuffle"));
//   if (!store_shuffle(false)) { /* GetLastError: the file stayed as it was */ }
#pragma once

// False for "0" alone: every other text, nullptr included, shuffles.
bool shuffle_from_text(const char* text);

// Puts "1" or "0" into the file at config_path as store_core_setting does
// (config/setting_store.h), with its failures.
bool store_shuffle(bool shuffle);
