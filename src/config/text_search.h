// Which of many byte strings occur in one text, in a time that grows with the
// text's size times the number of distinct pattern lengths, not with the
// number of patterns.
//
//   std::vector<char> hit = find_occurrences(text, {"a.mp3", "Rock\\b.mp3"});
#pragma once

#include <span>
#include <string_view>
#include <vector>

// hit[i] is 1 when patterns[i] occurs anywhere in `text`, byte for byte.
std::vector<char> find_occurrences(std::string_view text,
                                   std::span<const std::string_view> patterns);
