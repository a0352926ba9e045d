/*
 * Checks filter_tracks, which fills a TrackFilter with the indices of the names that contain the
 * typed text. The names go in already folded, the typed text as it is. One test takes a new filter
 * for each text, the others keep one across calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "overlay/shown_names.h"
#include "overlay/track_filter.h"

namespace {

// Keeps the names' order, so that a match's index is also its index in the unfolded list.
std::vector<std::wstring> folded_names(const std::vector<std::string>& names) {
    std::vector<std::wstring> folded;
    for (const std::string& name : names) {
        folded.push_back(folded_text(name));
    }
    return folded;
}

// The expected matches are indices into this list: a name inserted before the end shifts them.
const std::vector<std::string> NAMES = {
    "Zeta",                             // 0
    "Björk - Jóga",                     // 1
    "BJÖRK - Army of Me",               // 2
    "Кино - Группа крови",              // 3
    "КИНО - Кукушка",                   // 4
    "Σigur - ΣΑΣ",                      // 5
    "Live\\Ärger im Bus",               // 6
    "100% Hits",                        // 7
};

TEST(TrackFilter, MatchesAnyPartOfTheNameInAnyLetterCaseAndAlphabet) {
    const auto folded = folded_names(NAMES);
    const struct {
        const char* typed;
        std::vector<std::uint32_t> matches;
    } cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"björk", {1, 2}},
        {"ÖRK - ", {1, 2}},
        {"кино", {3, 4}},
        {"КРОВИ", {3}},
        {"σα", {5}},
        {"ärger", {6}},
        {"live\\", {6}},
        {"e", {0, 2, 6}},
        {"% h", {7}},
        {"bjork", {}},  // an accent is a letter of its own
        {"zz", {}},
    };
    for (const auto& c : cases) {
        // New for each text, so that no case starts from another's matches.
        TrackFilter filter;
        filter_tracks(filter, c.typed, folded);
        EXPECT_EQ(filter.matches, c.matches) << c.typed;
    }
}

// Each step starts from the last one's matches, as typing does.
TEST(TrackFilter, TypingOnNarrowsAndTakingBackWidensAgain) {
    const auto folded = folded_names(NAMES);
    const struct {
        const char* typed;
        std::vector<std::uint32_t> matches;
    } steps[] = {
        {"b", {1, 2, 6}},
        {"bj", {1, 2}},
        {"bjö", {1, 2}},
        {"björk - a", {2}},
        {"björk", {1, 2}},
        {"ки", {3, 4}},
        {"", {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    // One filter for all steps: "björk - a" leaves only 2, so "björk" has to bring 1 back from the
    // full list.
    TrackFilter filter;
    for (const auto& s : steps) {
        filter_tracks(filter, s.typed, folded);
        EXPECT_EQ(filter.matches, s.matches) << s.typed;
    }
}

TEST(TrackFilter, TheMatchesAreKeptUntilTheTextChanges) {
    TrackFilter filter;
    filter_tracks(filter, "kino", folded_names({"Kino", "Zeta", "Kino live"}));
    ASSERT_EQ(filter.matches, (std::vector<std::uint32_t>{0, 2}));
    // The same text again searches nothing, whatever it is given.
    filter_tracks(filter, "kino", folded_names({"Zeta", "Zeta", "Zeta"}));
    EXPECT_EQ(filter.matches, (std::vector<std::uint32_t>{0, 2}));
    // Index 1 is not among the matches kept for "kino", so the new text has to search beyond them.
    filter_tracks(filter, "zeta", folded_names({"Kino", "Zeta", "Kino live"}));
    EXPECT_EQ(filter.matches, (std::vector<std::uint32_t>{1}));
}

}  // namespace
