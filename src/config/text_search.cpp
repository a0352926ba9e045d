#include "config/text_search.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

constexpr std::uint64_t BASE = 0x100000001b3ull;

std::uint64_t hash_of(std::string_view bytes) {
    std::uint64_t hash = 0;
    for (unsigned char c : bytes) {
        hash = hash * BASE + c + 1;
    }
    return hash;
}

// One rolling-hash pass over the text for all patterns of one length.
void find_of_length(std::string_view text, std::size_t length,
                    std::span<const std::string_view> patterns, const std::vector<std::size_t>& which,
                    std::vector<char>& hit) {
    std::unordered_multimap<std::uint64_t, std::size_t> waiting;
    std::vector<std::uint64_t> filter(1 << 12);  // 2^18 bits of quick "no"
    for (std::size_t i : which) {
        std::uint64_t hash = hash_of(patterns[i]);
        waiting.emplace(hash, i);
        filter[(hash >> 46) & 0xfff] |= std::uint64_t{1} << ((hash >> 40) & 63);
    }
    std::uint64_t top = 1;  // BASE^(length - 1)
    for (std::size_t i = 1; i < length; ++i) {
        top *= BASE;
    }
    std::uint64_t hash = hash_of(text.substr(0, length));
    for (std::size_t at = 0;; ++at) {
        if (filter[(hash >> 46) & 0xfff] & (std::uint64_t{1} << ((hash >> 40) & 63))) {
            auto [first, last] = waiting.equal_range(hash);
            for (auto it = first; it != last;) {
                if (std::memcmp(text.data() + at, patterns[it->second].data(), length) == 0) {
                    hit[it->second] = 1;
                    it = waiting.erase(it);
                } else {
                    ++it;
                }
            }
            if (waiting.empty()) {
                return;
            }
        }
        if (at + length >= text.size()) {
            return;
        }
        unsigned char out = text[at];
        unsigned char in = text[at + length];
        hash = (hash - (out + 1) * top) * BASE + in + 1;
    }
}

}  // namespace

std::vector<char> find_occurrences(std::string_view text,
                                   std::span<const std::string_view> patterns) {
    std::vector<char> hit(patterns.size(), 0);
    std::map<std::size_t, std::vector<std::size_t>> by_length;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i].empty()) {
            hit[i] = 1;
        } else if (patterns[i].size() <= text.size()) {
            by_length[patterns[i].size()].push_back(i);
        }
    }
    for (const auto& [length, which] : by_length) {
        find_of_length(text, length, patterns, which, hit);
    }
    return hit;
}
