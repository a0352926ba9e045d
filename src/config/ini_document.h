// One INI text held in memory: lookups by section and key, changes, merging
// one document into another, and writing it back out as text (the
// configuration file's reading and writing: config/configuration_file.h).
//
//   IniDocument* doc = ini_doc_from_text(text, length);      // nullptr: no memory
//   const char* tag = ini_doc_lookup(doc, "trax", "a.mp3");  // nullptr: not there
//   ini_doc_put(doc, "trax", "b.mp3", "ALL");                 // "" deletes the entry
//   char* written = ini_doc_to_text(doc);                     // std::free it
//   ini_doc_free(doc);
//
// The text is bytes; no encoding is assumed. Section names and keys compare
// with ASCII letter case ignored and are written back byte for byte; values are
// always written quoted, with \t \n \r \" \\ escapes, and read back unchanged.
// Comments, unquoted values and blank lines do not survive a write: the writer
// has one form, "[name]" lines with a blank line between sections and
// `key = "value"` lines.
//
// A document is used by one thread at a time. Failures are results (0 or
// nullptr), never exceptions or messages.
#pragma once

#include <cstddef>
#include <string_view>

struct IniIndex;

// The buffer holds the parsed text: every byte that is not part of a section
// name, a key or a value is 0. A token is a run of non-zero bytes; a token
// starting with '[' is a header (the name follows the '['), every other token
// is a key followed by its value token. Entries before the first header belong
// to the section with the empty name.
struct IniDocument {
    char* data = nullptr;       // owned, std::malloc'ed; exactly (end - data) + 1 bytes
    char* end = nullptr;        // one past the last content byte; *end is always 0
    IniIndex* index = nullptr;  // lookup table, built by the first lookup after a change
};

// A found entry: both point into the buffer and stay valid until the document
// is changed or freed.
struct IniEntry {
    const char* key = nullptr;
    const char* value = nullptr;
};

// Creating and releasing. `text` may be nullptr (an empty document) and may
// hold 0 bytes. nullptr when memory runs out.
IniDocument* ini_doc_from_text(const char* text, std::size_t length);
void ini_doc_free(IniDocument* doc);  // nullptr is ignored

// The value of `key` in the first section named `section` that has it, in
// document order; `section` nullptr searches every section. nullptr when absent.
const char* ini_doc_lookup(IniDocument* doc, const char* section, const char* key);
// The same, with the stored key (its letter case may differ from `key`).
IniEntry ini_doc_find(IniDocument* doc, const char* section, const char* key);

// Sets `key` in the first section named `section`: an existing entry keeps
// its stored key and gets the new value; a new entry becomes the section's
// first; a missing section is appended at the end. An empty value deletes the
// entry, and the section's header with its last entry. 1 on success, 0 when an
// argument is missing, the key or the section name would not read back as
// itself (ini_key_fits, ini_section_fits) or memory runs out (document
// unchanged).
int ini_doc_put(IniDocument* doc, const char* section, const char* key, const char* value);

// Whether a key reads back as itself once written and parsed again, and so
// keeps its value in the file: not empty, no '=' or line feed (nor a 0 byte),
// not beginning with '[' or ';', neither beginning nor ending with a space, a
// tab or a carriage return. Every key the parser gives fits.
bool ini_key_fits(std::string_view key);
// The same for a section name: no ']' or line feed (nor a 0 byte).
bool ini_section_fits(std::string_view section);

// Puts every entry of `source`, in its order, into `dest`, exactly as
// ini_doc_put one by one would (new keys end up in reverse order above the
// section's own keys), in time linear in the two sizes. 0 when `source` has
// an entry before its first header, a put would fail, or memory runs out;
// the entries before the failing one are merged. `source` may be `dest`.
int ini_doc_merge(IniDocument* dest, const IniDocument* source);

// The writer's text: a new 0-terminated std::malloc'ed text that the caller
// std::free's, "" for an empty document; nullptr when memory runs out.
char* ini_doc_to_text(const IniDocument* doc);

// Building blocks, for the operations above and their tests.

// Rewrites the bytes in place into the parsed form; runs once per document.
void ini_doc_split(IniDocument* doc);
// The first token of the document, or `end`.
const char* ini_first_token(const IniDocument* doc);
// Steps over the token at `p` and the 0 bytes after it: the next token or `end`.
const char* ini_next_token(const char* p, const char* end);
// Same length and equal bytes once 'A'-'Z' are mapped to 'a'-'z'.
bool ini_same_name(std::string_view a, std::string_view b);
// Replaces `old_length` bytes at `position` with `new_length` bytes from
// `bytes`, keeping the buffer exactly as large as its content. 0 when growing
// fails (document unchanged).
int ini_doc_splice(IniDocument* doc, char* position, const char* bytes, std::size_t old_length,
                   std::size_t new_length);
