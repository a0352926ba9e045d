// What the INI document's source files share and its users need not see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/ini_document.h"

// Hashing and equality of section names and keys, ASCII letter case ignored,
// for hash maps keyed by views into a buffer.
struct IniNameHash {
    std::size_t operator()(std::string_view name) const {
        std::uint32_t hash = 2166136261u;
        for (unsigned char c : name) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<unsigned char>(c - 'A' + 'a');
            }
            hash = (hash ^ c) * 16777619u;
        }
        return hash;
    }
};

struct IniNameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return ini_same_name(a, b); }
};

// To be called after every change of the buffer: the lookup table is stale.
void ini_doc_changed(IniDocument* doc);
