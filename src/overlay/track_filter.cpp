/*
 * Refreshes the matches only when the text changes, searching either the previous matches or every
 * track.
 */
#include "overlay/track_filter.h"

#include <numeric>

#include "overlay/shown_names.h"

void filter_tracks(TrackFilter& filter, const std::string& text,
                   const std::vector<std::wstring>& folded_names) {
    // A new filter's text is empty too, so without `made` the first empty text would leave no
    // matches.
    if (filter.made && text == filter.text) {
        return;
    }
    std::wstring folded = folded_text(text);
    // A name that holds the new text holds the old one inside it as well.
    const bool narrows = filter.made && folded.find(filter.folded) != std::wstring::npos;
    std::vector<std::uint32_t> candidates;
    if (narrows) {
        // Going from "ab" to "abc" searches the old matches; going back to "a" searches all names.
        candidates.swap(filter.matches);
    } else {
        candidates.resize(folded_names.size());
        std::iota(candidates.begin(), candidates.end(), 0u);
    }
    filter.matches.clear();
    for (const std::uint32_t track : candidates) {
        if (track < folded_names.size() &&
            folded_names[track].find(folded) != std::wstring::npos) {
            filter.matches.push_back(track);
        }
    }
    filter.text = text;
    filter.folded = std::move(folded);
    filter.made = true;
}
