/*
 * Keeps an INI document as a single buffer of NUL-separated tokens: a header token starts with
 * '[', and the others come in pairs, a key and then its value. ini_doc_split makes that form from
 * text in place, ini_first_token and ini_next_token walk it, and ini_doc_put edits it through
 * ini_doc_splice. Lookups go through a table of views into the buffer, built at the first search
 * and dropped by ini_doc_changed at each edit. Runs of NULs count as one separator, so an empty
 * value cannot be stored: reading drops such a key, and putting one removes it.
 */
#include "config/ini_document.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "config/ini_detail.h"

using namespace std::string_view_literals;

namespace {

struct SectionAndKey {
    std::string_view section;
    std::string_view key;
};

// Has to ignore letter case just as SectionAndKeyEqual does; otherwise equal names could land in
// different buckets and not be found.
struct SectionAndKeyHash {
    std::size_t operator()(const SectionAndKey& name) const {
        IniNameHash hash;
        return hash(name.section) * 31u + hash(name.key);
    }
};

struct SectionAndKeyEqual {
    bool operator()(const SectionAndKey& a, const SectionAndKey& b) const {
        return ini_same_name(a.section, b.section) && ini_same_name(a.key, b.key);
    }
};

// Gives a writable pointer for a read-only one; `p` must point into the current buffer, not one
// from before a splice.
char* mutable_position(IniDocument* doc, const char* p) { return doc->data + (p - doc->data); }

// '\r' counts as blank, so the end of a CRLF line is trimmed off an unquoted value.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Sets every byte from `p` up to the next line feed (or `end`) to 0; gives the
// position of that line feed or `end`.
char* clear_to_line_end(char* p, char* end) {
    for (; p < end && *p != '\n'; ++p) {
        *p = 0;
    }
    return p;
}

// A key line starting at `line`; gives where the walk goes on.
char* split_key_line(char* line, char* end) {
    // The key is what stands before the first '='. A line without one, or starting with it, is
    // wiped whole, because a lone token would shift the pairing of all that follow.
    char* equals = line;
    while (equals < end && *equals != '=' && *equals != '\n' && *equals != 0) {
        ++equals;
    }
    if (equals == end || *equals != '=' || equals == line) {
        return clear_to_line_end(line, end);
    }
    // Stops before the key is used up, since ini_doc_split has already skipped the blanks in front
    // of its first character.
    for (char* p = equals - 1; p >= line && is_blank(*p); --p) {
        *p = 0;
    }
    *equals = 0;
    char* value = equals + 1;
    while (value < end && is_blank(*value)) {
        *value++ = 0;
    }
    // An empty value takes its key with it, for the same pairing.
    if (value == end || *value == '\n' || *value == 0) {
        return clear_to_line_end(line, end);
    }
    if (*value == '"') {
        // Unescaped bytes move one to the left, over the opening quote.
        char* write = value;
        char* read = value + 1;
        while (read < end) {
            char c = *read;
            // A missing closing quote is tolerated: the value then ends with the line.
            if (c == '"' || c == '\r' || c == '\n' || c == 0) {
                break;
            }
            // Besides n, r and t, an escaped character stands for itself. The text "a\\b\"c" in
            // quotes becomes a\b"c, and a backslash that ends the line is dropped.
            if (c == '\\') {
                ++read;
                char escaped = read < end ? *read : 0;
                if (escaped == '\n' || escaped == '\r' || escaped == 0) {
                    break;
                }
                c = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
            }
            *write++ = c;
            ++read;
        }
        if (write == value) {
            return clear_to_line_end(line, end);
        }
        // Clears the closing quote, anything after it on the line and the bytes left over by the
        // shift.
        return clear_to_line_end(write, end);
    }
    // An unquoted value runs to the end of the line, so a ';' inside it belongs to the value and
    // starts no comment.
    char* value_end = value;
    while (value_end < end && *value_end != '\n' && *value_end != 0) {
        ++value_end;
    }
    for (char* p = value_end - 1; p >= value && is_blank(*p); --p) {
        *p = 0;
    }
    return value_end;
}

// Relies on a NUL after the token; for one that reaches the end of the document this is the extra
// byte at doc->end.
std::string_view token(const char* p) { return std::string_view(p); }

}  // namespace

// The keys and entries point into the document's buffer, so the table must not outlive any change
// to it.
struct IniIndex {
    // First entry of each name, in document order.
    std::unordered_map<SectionAndKey, IniEntry, SectionAndKeyHash, SectionAndKeyEqual> by_section;
    std::unordered_map<std::string_view, IniEntry, IniNameHash, IniNameEqual> by_key;
};

void ini_doc_changed(IniDocument* doc) {
    delete doc->index;
    doc->index = nullptr;
}

void ini_doc_split(IniDocument* doc) {
    char* p = doc->data;
    char* end = doc->end;
    while (p < end) {
        switch (*p) {
            case 0:
                ++p;
                break;
            case ' ':
            case '\t':
            case '\r':
            case '\n':
                *p++ = 0;
                break;
            case ';':
                p = clear_to_line_end(p, end);
                break;
            // The '[' stays as the mark of a header and the ']' becomes its NUL: "[core]" turns
            // into "[core". An unclosed name ends at the line feed, and at the end of the text it
            // gets no NUL inside the document, which ini_doc_put allows for.
            case '[':
                ++p;
                while (p < end && *p != ']' && *p != '\n' && *p != 0) {
                    ++p;
                }
                if (p < end) {
                    *p++ = 0;
                }
                break;
            default:
                p = split_key_line(p, end);
                break;
        }
    }
}

// A null text gives an empty document. The result is released with ini_doc_free; nullptr means
// that memory ran out.
IniDocument* ini_doc_from_text(const char* text, std::size_t length) {
    if (!text) {
        length = 0;
    }
    auto* doc = new (std::nothrow) IniDocument;
    if (!doc) {
        return nullptr;
    }
    // One byte more than the text, for a final NUL that `end` points at but does not count.
    doc->data = static_cast<char*>(std::malloc(length + 1));
    if (!doc->data) {
        delete doc;
        return nullptr;
    }
    if (length) {
        std::memcpy(doc->data, text, length);
    }
    doc->end = doc->data + length;
    *doc->end = 0;
    ini_doc_split(doc);
    return doc;
}

void ini_doc_free(IniDocument* doc) {
    if (!doc) {
        return;
    }
    ini_doc_changed(doc);
    std::free(doc->data);
    delete doc;
}

const char* ini_first_token(const IniDocument* doc) {
    const char* p = doc->data;
    // Wiped comments and blank lines leave NULs at the front, which are skipped here.
    return p < doc->end && *p == 0 ? ini_next_token(p, doc->end) : p;
}

const char* ini_next_token(const char* p, const char* end) {
    while (p < end && *p != 0) {
        ++p;
    }
    while (p < end && *p == 0) {
        ++p;
    }
    return p;
}

bool ini_same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Replaces `old_length` bytes at `position` and drops the lookup table. `bytes` must lie outside
// the buffer, which is moved before they are copied. Returns 0 only when growing fails, and the
// document is then unchanged.
int ini_doc_splice(IniDocument* doc, char* position, const char* bytes, std::size_t old_length,
                   std::size_t new_length) {
    // Taken as an offset because realloc may move the buffer and leave `position` dangling.
    std::size_t offset = position - doc->data;
    std::size_t size = doc->end - doc->data;
    // Can be 0 when the last value's terminator is the final NUL itself. With "[s]", a line feed
    // and "a=b", the size is 7 and the value is at 6; replacing 2 bytes by "xyz" and its NUL gives
    // tail 7 - 6 - 2 + 1 = 0 and size 9, and the copied NUL lands on byte 9, the new end.
    std::size_t tail = size - offset - old_length + 1;  // the final 0 included
    std::size_t new_size = size - old_length + new_length;
    if (new_length > old_length) {
        char* grown = static_cast<char*>(std::realloc(doc->data, new_size + 1));
        if (!grown) {
            return 0;
        }
        doc->data = grown;
        std::memmove(grown + offset + new_length, grown + offset + old_length, tail);
        std::memcpy(grown + offset, bytes, new_length);
    } else {
        // The tail moves down before the block shrinks, since realloc would cut it off otherwise.
        std::memmove(doc->data + offset + new_length, doc->data + offset + old_length, tail);
        std::memcpy(doc->data + offset, bytes, new_length);
        if (new_length < old_length) {
            // A shrink that fails keeps the larger block, which still holds everything.
            if (char* shrunk = static_cast<char*>(std::realloc(doc->data, new_size + 1))) {
                doc->data = shrunk;
            }
        }
    }
    doc->end = doc->data + new_size;
    ini_doc_changed(doc);
    return 1;
}

bool ini_key_fits(std::string_view key) {
    // The sv literal keeps the NUL inside the set; a plain C string would end before it.
    if (key.empty() || key.find_first_of("=\n\0"sv) != std::string_view::npos) {
        return false;
    }
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    return key.front() != '[' && key.front() != ';' && !blank(key.front()) && !blank(key.back());
}

bool ini_section_fits(std::string_view section) {
    return section.find_first_of("]\n\0"sv) == std::string_view::npos;
}

// Sets, adds or, with an empty value, removes an entry in the first section of that name. Returns
// 1 also when there was nothing to remove, and 0 for a name that does not fit or when memory runs
// out.
int ini_doc_put(IniDocument* doc, const char* section, const char* key, const char* value) {
    // A key or section that would not read back would break the document's
    // pairing of keys and values once written.
    if (!doc || !section || !key || !value || !ini_key_fits(key) || !ini_section_fits(section)) {
        return 0;
    }
    try {
        const char* end = doc->end;
        const char* header = nullptr;
        for (const char* p = ini_first_token(doc); p < end;) {
            if (*p == '[') {
                if (ini_same_name(token(p + 1), section)) {
                    header = p;
                    break;
                }
                p = ini_next_token(p, end);
            } else {
                // Steps over key and value together, so that a value beginning with '[' is not
                // taken for a header.
                p = ini_next_token(ini_next_token(p, end), end);
            }
        }
        // Built before the buffer moves: `value` may point into it.
        std::string block;
        if (header) {
            const char* first = ini_next_token(header, end);
            for (const char* k = first; k < end && *k != '[';) {
                const char* v = ini_next_token(k, end);
                const char* after = ini_next_token(v, end);
                if (ini_same_name(token(k), key)) {
                    if (*value) {
                        block.assign(value, std::strlen(value) + 1);
                        return ini_doc_splice(doc, mutable_position(doc, v), block.data(),
                                              std::strlen(v) + 1, block.size());
                    }
                    // Removing a section's last entry removes its header too, so no empty section
                    // stays behind.
                    bool only_entry = k == first && (after == end || *after == '[');
                    const char* from = only_entry ? header : k;
                    return ini_doc_splice(doc, mutable_position(doc, from), "", after - from, 0);
                }
                k = after;
            }
            if (!*value) {
                return 1;
            }
            // A text ending in an unclosed "[core" has no NUL inside the document, and the new key
            // would otherwise be glued to the section's name.
            if (first == end && end > doc->data && end[-1] != 0) {
                block.push_back('\0');
            }
            block.append(key).push_back('\0');
            block.append(value).push_back('\0');
            // Goes directly below the header, ahead of any later section with the same name, so a
            // lookup by section and key finds this entry first.
            return ini_doc_splice(doc, mutable_position(doc, first), block.data(), 0, block.size());
        }
        if (!*value) {
            return 1;
        }
        // A text that ends without a line feed leaves its last value unterminated inside the
        // document; the NUL keeps the new header apart from it.
        if (end > doc->data && end[-1] != 0) {
            block.push_back('\0');
        }
        block.append("[").append(section).push_back('\0');
        block.append(key).push_back('\0');
        block.append(value).push_back('\0');
        return ini_doc_splice(doc, doc->end, block.data(), 0, block.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

static IniIndex* build_index(const IniDocument* doc) {
    auto index = std::make_unique<IniIndex>();
    // Entries before the first header are filed under the empty section name.
    std::string_view section;
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            section = token(p + 1);
            p = ini_next_token(p, doc->end);
            continue;
        }
        const char* value = ini_next_token(p, doc->end);
        IniEntry entry{p, value};
        // try_emplace leaves an existing entry alone, so the first of several duplicates wins, as
        // it does in find_by_walking.
        index->by_section.try_emplace(SectionAndKey{section, token(p)}, entry);
        index->by_key.try_emplace(token(p), entry);
        p = ini_next_token(value, doc->end);
    }
    return index.release();
}

// The walk without a table, for when there is no memory for one.
static IniEntry find_by_walking(const IniDocument* doc, const char* section, const char* key) {
    std::string_view current;
    for (const char* p = ini_first_token(doc); p < doc->end;) {
        if (*p == '[') {
            current = token(p + 1);
            p = ini_next_token(p, doc->end);
            continue;
        }
        const char* value = ini_next_token(p, doc->end);
        if ((!section || ini_same_name(section, current)) && ini_same_name(token(p), key)) {
            return {p, value};
        }
        p = ini_next_token(value, doc->end);
    }
    return {};
}

// A null section searches all sections by key alone. The entry points into the buffer and is valid
// only until the next change of the document.
IniEntry ini_doc_find(IniDocument* doc, const char* section, const char* key) {
    if (!doc || !key) {
        return {};
    }
    if (!doc->index) {
        try {
            doc->index = build_index(doc);
        } catch (const std::bad_alloc&) {
            // The index stays null, so the next lookup tries to build the table again.
            return find_by_walking(doc, section, key);
        }
    }
    if (!section) {
        auto found = doc->index->by_key.find(key);
        return found == doc->index->by_key.end() ? IniEntry{} : found->second;
    }
    auto found = doc->index->by_section.find(SectionAndKey{section, key});
    return found == doc->index->by_section.end() ? IniEntry{} : found->second;
}

const char* ini_doc_lookup(IniDocument* doc, const char* section, const char* key) {
    return ini_doc_find(doc, section, key).value;
}
