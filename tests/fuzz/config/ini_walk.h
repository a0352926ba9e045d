// A document's entries by a plain walk over its tokens, for the INI fuzz
// targets to compare the real operations with.
#pragma once

#include <string>
#include <vector>

#include "config/ini_document.h"
#include "ini_token_walk.h"  // walked_lookup

struct WalkedEntry {
    std::string section;  // as stored, without its '['
    std::string key;
    std::string value;
    bool operator==(const WalkedEntry&) const = default;
};

// Every token in document order, headers with their '['.
std::vector<std::string> all_tokens(const IniDocument* doc);

// The name of every header in document order, without its '['.
std::vector<std::string> walk_sections(const IniDocument* doc);

// Every entry in document order; a key left without a value at the end of
// the buffer gets the empty value.
std::vector<WalkedEntry> walk_entries(const IniDocument* doc);

// The value of `key` in the first section whose name is `section`, by
// walking; nullptr when that section does not have it or does not exist.
const char* first_section_value(const IniDocument* doc, const std::string& section,
                                const std::string& key);

// A document holding exactly these bytes, not parsed (a 0 is put after them).
IniDocument* raw_document(const std::string& bytes);

// The buffer's bytes.
std::string buffer_of(const IniDocument* doc);
