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
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            sections.emplace_back(p + 1);
            p = ini_next_token(p, doc->end);
        } else {
            p = ini_next_token(ini_next_token(p, doc->end), doc->end);
        }
    }
    return sections;
}

std::vector<WalkedEntry> walk_entries(const IniDocument* doc) {
    std::vector<WalkedEntry> entries;
    std::string section;
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            section = p + 1;
            p = ini_next_token(p, doc->end);
            continue;
        }
        const char* value = ini_next_token(p, doc->end);
        entries.push_back({section, p, value});
        p = ini_next_token(value, doc->end);
    }
    return entries;
}

const char* first_section_value(const IniDocument* doc, const std::string& section,
                                const std::string& key) {
    bool inside = false;
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            if (inside) return nullptr;
            inside = ini_same_name(p + 1, section);
            p = ini_next_token(p, doc->end);
            continue;
        }
        const char* value = ini_next_token(p, doc->end);
        if (inside && ini_same_name(p, key)) return value;
        p = ini_next_token(value, doc->end);
    }
    return nullptr;
}

const char* walked_lookup(const IniDocument* doc, const char* section, const std::string& key) {
    const char* current = "";
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            current = p + 1;
            p = ini_next_token(p, doc->end);
            continue;
        }
        const char* value = ini_next_token(p, doc->end);
        if ((!section || ini_same_name(section, current)) && ini_same_name(p, key)) return value;
        p = ini_next_token(value, doc->end);
    }
    return nullptr;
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
