#include "ini_walk.h"

#include <cstdlib>
#include <cstring>

std::vector<std::string> all_tokens(const IniDocument* doc) {
    std::vector<std::string> tokens;
    for (const char* p = ini_first_token(doc); p < doc->end; p = ini_next_token(p, doc->end)) {
        tokens.emplace_back(p);
    }
    return tokens;
}

std::vector<std::string> walk_sections(const IniDocument* doc) {
    std::vector<std::string> sections;
    walk_ini_tokens(
        doc, [&](const char* section) { sections.emplace_back(section); return true; },
        [](const char*, const char*, const char*) { return true; });
    return sections;
}

std::vector<WalkedEntry> walk_entries(const IniDocument* doc) {
    std::vector<WalkedEntry> entries;
    walk_ini_entries(doc, [&](const char* section, const char* key, const char* value) {
        entries.push_back({section ? section : "", key, value});
        return true;
    });
    return entries;
}

const char* first_section_value(const IniDocument* doc, const std::string& section,
                                const std::string& key) {
    const char* found = nullptr;
    bool inside = false;
    walk_ini_tokens(
        doc,
        [&](const char* name) {
            if (inside) return false;
            inside = ini_same_name(name, section);
            return true;
        },
        [&](const char*, const char* entry_key, const char* value) {
            if (inside && ini_same_name(entry_key, key)) {
                found = value;
                return false;
            }
            return true;
        });
    return found;
}

IniDocument* raw_document(const std::string& bytes) {
    auto* doc = new IniDocument;
    doc->data = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(doc->data, bytes.data(), bytes.size());
    doc->end = doc->data + bytes.size();
    *doc->end = 0;
    return doc;
}

std::string buffer_of(const IniDocument* doc) { return std::string(doc->data, doc->end); }
