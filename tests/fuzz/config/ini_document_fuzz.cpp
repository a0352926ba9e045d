// The INI document on any text and any puts:
// - parsing gives keys and section names that read back as themselves;
// - the indexed lookup finds what a walk over the tokens finds;
// - a put gives 1 exactly when its key and section can be held, and a
//   refused put changes nothing;
// - after a put, a lookup finds the value; after a delete, the entry is gone;
// - writing and parsing again gives the same tokens, and the same text.
//
// Input: the text, then (section, key, value) triples for puts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "ini_walk.h"

namespace {

struct FreeDocument {
    void operator()(IniDocument* doc) const { ini_doc_free(doc); }
};
using Document = std::unique_ptr<IniDocument, FreeDocument>;

Document parse(const std::string& text) { return Document(ini_doc_from_text(text.data(), text.size())); }

std::string written(const IniDocument* doc) {
    char* text = ini_doc_to_text(doc);
    FUZZ_CHECK(text != nullptr);
    std::string copy = text;
    std::free(text);
    return copy;
}

bool same(const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); }

void check_lookups(IniDocument* doc) {
    for (const WalkedEntry& entry : walk_entries(doc)) {
        FUZZ_CHECK(same(ini_doc_lookup(doc, entry.section.c_str(), entry.key.c_str()),
                        walked_lookup(doc, entry.section.c_str(), entry.key)));
        FUZZ_CHECK(same(ini_doc_lookup(doc, nullptr, entry.key.c_str()),
                        walked_lookup(doc, nullptr, entry.key)));
    }
}

void check_reads_back(const IniDocument* doc) {
    const std::string text = written(doc);
    Document again = parse(text);
    FUZZ_CHECK(all_tokens(again.get()) == all_tokens(doc));
    FUZZ_CHECK(written(again.get()) == text);
}

// A string as the C interface sees it: up to its first 0 byte.
std::string as_c_string(const std::string& s) { return s.c_str(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Document doc = parse(in.ConsumeRandomLengthString(400));
    FUZZ_CHECK(doc != nullptr);
    FUZZ_CHECK(*doc->end == 0);

    for (const std::string& section : walk_sections(doc.get())) {
        FUZZ_CHECK(ini_section_fits(section));
    }
    for (const WalkedEntry& entry : walk_entries(doc.get())) {
        FUZZ_CHECK(ini_key_fits(entry.key));
        FUZZ_CHECK(!entry.value.empty());
    }
    check_lookups(doc.get());
    check_reads_back(doc.get());

    while (in.remaining_bytes() > 0) {
        const std::string section = as_c_string(in.ConsumeRandomLengthString(12));
        const std::string key = as_c_string(in.ConsumeRandomLengthString(12));
        const std::string value = as_c_string(in.ConsumeRandomLengthString(12));
        const std::string before = buffer_of(doc.get());
        const auto entries_before = walk_entries(doc.get());
        const bool had = first_section_value(doc.get(), section, key) != nullptr;

        const int put = ini_doc_put(doc.get(), section.c_str(), key.c_str(), value.c_str());
        FUZZ_CHECK(put == (ini_key_fits(key) && ini_section_fits(section) ? 1 : 0));
        FUZZ_CHECK(*doc->end == 0);
        if (!put) {
            FUZZ_CHECK(buffer_of(doc.get()) == before);
            continue;
        }
        if (!value.empty()) {
            FUZZ_CHECK(same(first_section_value(doc.get(), section, key), value.c_str()));
            // Entries before any header belong to the nameless section too.
            if (!section.empty()) {
                FUZZ_CHECK(same(ini_doc_lookup(doc.get(), section.c_str(), key.c_str()), value.c_str()));
            }
        } else if (!had) {
            FUZZ_CHECK(buffer_of(doc.get()) == before);
        } else {
            // Exactly one entry of that section and key is gone.
            const auto entries = walk_entries(doc.get());
            FUZZ_CHECK(entries.size() + 1 == entries_before.size());
            std::size_t i = 0;
            while (i < entries.size() && entries[i] == entries_before[i]) ++i;
            FUZZ_CHECK(ini_same_name(entries_before[i].section, section));
            FUZZ_CHECK(ini_same_name(entries_before[i].key, key));
            FUZZ_CHECK(std::equal(entries.begin() + i, entries.end(), entries_before.begin() + i + 1));
        }
    }
    check_lookups(doc.get());
    check_reads_back(doc.get());
    return 0;
}
