// A document's tokens walked as the file reads them, for tests and fuzz
// targets that check the real operations against the plainest reading: a
// header starts a section, and every other token is a key followed by its
// value (the empty value for a key left alone at the end of the buffer).
//
//   walk_ini_tokens(doc,
//       [](const char* section) { ...; return true; },
//       [](const char* section, const char* key, const char* value) { ...; return true; });
//
// `section` is the header's name without its '[', nullptr before the first
// header. A visit that returns false ends the walk.
#pragma once

#include <string_view>

#include "config/ini_document.h"

template <typename Header, typename Entry>
void walk_ini_tokens(const IniDocument* doc, Header header, Entry entry) {
    const char* section = nullptr;
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            section = p + 1;
            if (!header(section)) return;
            p = ini_next_token(p, doc->end);
            continue;
        }
        const char* value = ini_next_token(p, doc->end);
        if (!entry(section, p, value)) return;
        p = ini_next_token(value, doc->end);
    }
}

// The entries alone.
template <typename Entry>
void walk_ini_entries(const IniDocument* doc, Entry entry) {
    walk_ini_tokens(doc, [](const char*) { return true; }, entry);
}

// What ini_doc_lookup gives, by walking: the value of the first entry with
// that key in a section of that name (in any section when `section` is
// nullptr); nullptr when there is none.
inline const char* walked_lookup(const IniDocument* doc, const char* section,
                                 std::string_view key) {
    const char* found = nullptr;
    walk_ini_entries(doc, [&](const char* current, const char* entry_key, const char* value) {
        if ((!section || ini_same_name(section, current ? current : "")) &&
            ini_same_name(entry_key, key)) {
            found = value;
            return false;
        }
        return true;
    });
    return found;
}
