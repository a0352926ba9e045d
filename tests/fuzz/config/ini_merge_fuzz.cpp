// Merging gives exactly what putting the source's entries one by one gives:
// the same result and the same buffer, byte for byte; and a document merged
// into itself gives what merging a copy of it gives.
//
// Input: the destination's text, then the source, either parsed from text or
// taken as a raw buffer of tokens (which the parser would never make: keys
// before any header, a key without a value, keys a put refuses).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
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

// The merge in its plain form: one put per entry, stopping at the first
// failure or at an entry before any header.
int merge_by_puts(IniDocument* dest, const IniDocument* source) {
    const char* section = nullptr;
    for (const char* p = ini_first_token(source); p < source->end;) {
        if (*p == '[') {
            section = p + 1;
            p = ini_next_token(p, source->end);
            continue;
        }
        const char* value = ini_next_token(p, source->end);
        if (!section || !ini_doc_put(dest, section, p, value)) return 0;
        p = ini_next_token(value, source->end);
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string dest_text = in.ConsumeRandomLengthString(300);
    const bool raw = in.ConsumeBool();
    const std::string source_bytes = in.ConsumeRemainingBytesAsString();

    Document source(raw ? raw_document(source_bytes) : ini_doc_from_text(source_bytes.data(), source_bytes.size()));
    Document merged = parse(dest_text);
    Document by_puts = parse(dest_text);
    const int result = ini_doc_merge(merged.get(), source.get());
    FUZZ_CHECK(result == merge_by_puts(by_puts.get(), source.get()));
    FUZZ_CHECK(buffer_of(merged.get()) == buffer_of(by_puts.get()));
    FUZZ_CHECK(*merged->end == 0);
    for (const WalkedEntry& entry : walk_entries(merged.get())) {
        FUZZ_CHECK(ini_doc_lookup(merged.get(), entry.section.c_str(), entry.key.c_str()) ==
                   walked_lookup(merged.get(), entry.section.c_str(), entry.key));
    }

    // Into itself.
    Document self(raw ? raw_document(source_bytes) : ini_doc_from_text(source_bytes.data(), source_bytes.size()));
    Document other(raw_document(buffer_of(self.get())));
    Document copy(raw_document(buffer_of(self.get())));
    FUZZ_CHECK(ini_doc_merge(self.get(), self.get()) == ini_doc_merge(other.get(), copy.get()));
    FUZZ_CHECK(buffer_of(self.get()) == buffer_of(other.get()));
    return 0;
}
