// The Playlist's filter: the tracks whose shown name holds the typed text
// anywhere, in any letter case and any alphabet, in scan order. The matches
// are kept until the text changes, so a frame that shows them searches
// nothing.
//
//   TrackFilter filter;
//   filter_tracks(filter, typed, shown_tracks().folded);   // each frame: cheap when unchanged
//   for (std::uint32_t track : filter.matches) ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TrackFilter {
    bool made = false;                   // whether `matches` belong to `text`
    std::string text;                    // as typed, UTF-8
    std::wstring folded;                 // folded_text(text)
    std::vector<std::uint32_t> matches;  // indices into the playlist, rising
};

// Makes `filter` hold the matches of `text` among `folded_names` (one per
// track, folded_text of its shown name). The empty text matches every track.
// Nothing is searched when `text` is the one matched last; text that only
// adds to it searches the last matches alone.
void filter_tracks(TrackFilter& filter, const std::string& text,
                   const std::vector<std::wstring>& folded_names);
