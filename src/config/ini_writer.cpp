// The writer's one form of a document: "[name]" lines, a blank line between
// sections, and `key = "value"` lines with the value escaped.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "config/ini_document.h"

namespace {

// Turns a parsed document into text by running write_text twice over the same tokens. The first
// pass has no buffer and only adds up the size; the second fills a block allocated from that
// count, so both passes must emit exactly the same bytes.
char escape_of(char c) {
    switch (c) {
        case '\t': return 't';
        case '\n': return 'n';
        case '\r': return 'r';
        case '"': return '"';
        case '\\': return '\\';
        default: return 0;
    }
}

// Copies into `out`, or only counts while `out` is nullptr.
struct Output {
    char* out = nullptr;
    std::size_t size = 0;

    void put(char c) {
        if (out) {
            out[size] = c;
        }
        ++size;
    }
    void text(std::string_view s) {
        if (out) {
            std::memcpy(out + size, s.data(), s.size());
        }
        size += s.size();
    }
};

void write_text(const IniDocument& doc, Output& output) {
    bool first_header = true;
    for (const char* p = ini_first_token(&doc); p < doc.end;) {
        std::string_view token(p);
        if (*p == '[') {
            // Entries ahead of the first header are followed by it directly, with no blank line.
            if (!first_header) {
                output.put('\n');
            }
            first_header = false;
            // The token still carries its '[', so only the ']' is added.
            output.text(token);
            output.text("]\n");
            p = ini_next_token(p, doc.end);
            continue;
        }
        const char* value = ini_next_token(p, doc.end);
        output.text(token);
        output.text(" = \"");
        // A key that is the last token has its value at doc.end, where the 0 byte makes this loop
        // write an empty value. The three bytes a"b become the four a\"b.
        for (const char* v = value; *v; ++v) {
            if (char escaped = escape_of(*v)) {
                output.put('\\');
                output.put(escaped);
            } else {
                output.put(*v);
            }
        }
        output.text("\"\n");
        p = ini_next_token(value, doc.end);
    }
}

}  // namespace

char* ini_doc_to_text(const IniDocument* doc) {
    if (!doc) {
        return nullptr;
    }
    Output count;
    write_text(*doc, count);
    // The extra byte holds the final 0, so an empty document still gets a block.
    char* text = static_cast<char*>(std::malloc(count.size + 1));
    if (!text) {
        return nullptr;
    }
    Output fill{text};
    write_text(*doc, fill);
    text[fill.size] = 0;
    return text;
}
