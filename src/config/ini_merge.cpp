// Merging one document into another. The result must be the very buffer that
// putting the source's entries one by one gives, but a put walks and
// re-allocates the whole buffer, which makes a merge of thousands of entries
// quadratic. So the merge first works out what those puts would do, with hash
// tables, and then builds the new buffer in one pass.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/ini_detail.h"
#include "config/ini_document.h"

namespace {

template <typename T>
using NameMap = std::unordered_map<std::string_view, T, IniNameHash, IniNameEqual>;

struct NewEntry {
    std::string_view key;
    std::string_view value;
};

// What the puts do to one section: the first section of its name in the
// destination, or one that the merge appends.
struct SectionPlan {
    const char* insert_at = nullptr;  // first token after the header; nullptr: appended
    std::string_view name;            // appended sections: as the first put spelled it
    std::vector<NewEntry> added;      // in put order; they end up reversed at the top
    NameMap<std::size_t> added_by_key;
    NameMap<const char*> own_values;  // first value of each key the section already had
    bool own_values_known = false;
};

struct MergePlan {
    std::vector<std::unique_ptr<SectionPlan>> sections;  // destination order, then appended
    NameMap<SectionPlan*> by_name;
    std::unordered_map<const char*, std::string_view> new_values;  // at a value's position
};

std::string_view token(const char* p) { return std::string_view(p); }

void learn_own_values(SectionPlan& section, const char* end) {
    for (const char* k = section.insert_at; k < end && *k != '[';) {
        const char* v = ini_next_token(k, end);
        section.own_values.try_emplace(token(k), v);
        k = ini_next_token(v, end);
    }
    section.own_values_known = true;
}

// What ini_doc_put(dest, name, key, value) does, for a non-empty value.
void plan_put(MergePlan& plan, const char* dest_end, std::string_view name, std::string_view key,
              std::string_view value) {
    auto found = plan.by_name.find(name);
    SectionPlan* section;
    if (found == plan.by_name.end()) {
        plan.sections.push_back(std::make_unique<SectionPlan>());
        section = plan.sections.back().get();
        section->name = name;
        section->own_values_known = true;
        plan.by_name.emplace(name, section);
    } else {
        section = found->second;
    }
    // The entries added so far stand above the section's own.
    if (auto added = section->added_by_key.find(key); added != section->added_by_key.end()) {
        section->added[added->second].value = value;
        return;
    }
    if (!section->own_values_known) {
        learn_own_values(*section, dest_end);
    }
    if (auto own = section->own_values.find(key); own != section->own_values.end()) {
        plan.new_values[own->second] = value;
        return;
    }
    section->added_by_key.emplace(key, section->added.size());
    section->added.push_back({key, value});
}

// Copies into `out`, or only counts while `out` is nullptr.
struct Output {
    char* out = nullptr;
    std::size_t size = 0;

    void bytes(const char* p, std::size_t n) {
        if (out) {
            std::memcpy(out + size, p, n);
        }
        size += n;
    }
    void text(std::string_view s) { bytes(s.data(), s.size()); }
    void zero() { bytes("", 1); }
    void entries(const SectionPlan& section) {
        for (auto e = section.added.rbegin(); e != section.added.rend(); ++e) {
            text(e->key);
            zero();
            text(e->value);
            zero();
        }
    }
};

struct Change {
    const char* at;
    const SectionPlan* insert;  // or a new value at `at`
};

void produce(const IniDocument& dest, const MergePlan& plan, const std::vector<Change>& changes,
             Output& output) {
    const char* copied = dest.data;
    for (const Change& change : changes) {
        output.bytes(copied, change.at - copied);
        copied = change.at;
        if (change.insert) {
            output.entries(*change.insert);
        } else {
            output.text(plan.new_values.at(change.at));
            copied += std::strlen(change.at);
        }
    }
    output.bytes(copied, dest.end - copied);

    // Blocks at the end: the last header's own new entries, then the
    // appended sections, all behind one 0 when the buffer ends in a token.
    bool first_block = true;
    auto separate = [&] {
        if (first_block && dest.end > dest.data && dest.end[-1] != 0) {
            output.zero();
        }
        first_block = false;
    };
    for (const auto& section : plan.sections) {
        if (section->insert_at == dest.end && !section->added.empty()) {
            separate();
            output.entries(*section);
        }
    }
    for (const auto& section : plan.sections) {
        if (!section->insert_at) {
            separate();
            output.text("[");
            output.text(section->name);
            output.zero();
            output.entries(*section);
        }
    }
}

enum class Planned { done, stop, use_puts };

Planned plan_merge(IniDocument* dest, const IniDocument* source, MergePlan& plan) {
    for (const char* p = ini_first_token(dest); p < dest->end;) {
        if (*p == '[') {
            const char* first = ini_next_token(p, dest->end);
            if (!plan.by_name.count(token(p + 1))) {
                plan.sections.push_back(std::make_unique<SectionPlan>());
                plan.sections.back()->insert_at = first;
                plan.by_name.emplace(token(p + 1), plan.sections.back().get());
            }
            p = first;
        } else {
            p = ini_next_token(ini_next_token(p, dest->end), dest->end);
        }
    }
    const char* section = nullptr;
    for (const char* p = ini_first_token(source); p < source->end;) {
        if (*p == '[') {
            section = p + 1;
            p = ini_next_token(p, source->end);
            continue;
        }
        if (!section) {
            return Planned::stop;
        }
        const char* value = ini_next_token(p, source->end);
        if (value == source->end || !ini_key_fits(token(p)) || !ini_section_fits(token(section))) {
            return Planned::use_puts;  // a put fails: the puts before it stay
        }
        plan_put(plan, dest->end, token(section), token(p), token(value));
        p = ini_next_token(value, source->end);
    }
    return Planned::done;
}

int merge_by_puts(IniDocument* dest, const IniDocument* source) {
    const char* section = nullptr;
    for (const char* p = ini_first_token(source); p < source->end;) {
        if (*p == '[') {
            section = p + 1;
            p = ini_next_token(p, source->end);
            continue;
        }
        const char* value = ini_next_token(p, source->end);
        if (!section || !ini_doc_put(dest, section, p, value)) {
            return 0;
        }
        p = ini_next_token(value, source->end);
    }
    return 1;
}

// A copy of the buffer as it is, not parsed again.
IniDocument* copy_document(const IniDocument* doc) {
    auto* copy = new (std::nothrow) IniDocument;
    if (!copy) {
        return nullptr;
    }
    std::size_t size = doc->end - doc->data;
    copy->data = static_cast<char*>(std::malloc(size + 1));
    if (!copy->data) {
        delete copy;
        return nullptr;
    }
    std::memcpy(copy->data, doc->data, size + 1);
    copy->end = copy->data + size;
    return copy;
}

}  // namespace

int ini_doc_merge(IniDocument* dest, const IniDocument* source) {
    if (!dest || !source) {
        return 0;
    }
    if (dest == source) {
        // The puts would move the very buffer that the walk reads.
        IniDocument* copy = copy_document(source);
        if (!copy) {
            return 0;
        }
        int merged = ini_doc_merge(dest, copy);
        ini_doc_free(copy);
        return merged;
    }
    try {
        MergePlan plan;
        switch (plan_merge(dest, source, plan)) {
            case Planned::stop:
                return 0;
            case Planned::use_puts:
                return merge_by_puts(dest, source);
            case Planned::done:
                break;
        }
        std::vector<Change> changes;
        for (const auto& section : plan.sections) {
            if (section->insert_at && section->insert_at != dest->end && !section->added.empty()) {
                changes.push_back({section->insert_at, section.get()});
            }
        }
        for (const auto& value : plan.new_values) {
            changes.push_back({value.first, nullptr});
        }
        bool appends = false;
        for (const auto& section : plan.sections) {
            appends = appends || !section->added.empty() || !section->insert_at;
        }
        if (changes.empty() && !appends) {
            return 1;
        }
        std::sort(changes.begin(), changes.end(),
                  [](const Change& a, const Change& b) { return a.at < b.at; });
        Output count;
        produce(*dest, plan, changes, count);
        char* data = static_cast<char*>(std::malloc(count.size + 1));
        if (!data) {
            return merge_by_puts(dest, source);
        }
        Output fill{data};
        produce(*dest, plan, changes, fill);
        data[fill.size] = 0;
        std::free(dest->data);
        dest->data = data;
        dest->end = data + fill.size;
        ini_doc_changed(dest);
        return 1;
    } catch (const std::bad_alloc&) {
        return merge_by_puts(dest, source);
    }
}
