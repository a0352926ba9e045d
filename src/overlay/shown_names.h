// The tracks' names as the Playlist shows them, made once, when the playlist
// is known, so that no frame cuts or converts a name; with them their folded
// form, which the Playlist's filter searches.
//
//   load_configuration();
//   make_shown_tracks();                           // start-up, once
//   ImGui::TextUnformatted(shown_tracks().names[track].c_str());
#pragma once

#include <string>
#include <vector>

struct ShownTracks {
    std::vector<std::string> names;    // UTF-8, one per track of the playlist, in scan order
    std::vector<std::wstring> folded;  // folded_text of each name
};

// Made from the playlist by make_shown_tracks; only read afterwards, as the
// playlist is, without a lock. Empty before.
const ShownTracks& shown_tracks();

// The start-up, once the playlist is scanned and before the render hooks are
// bound; a test, after it changed the playlist.
void make_shown_tracks();

// UTF-8 text as UTF-16 in lower case, any alphabet's letters: two texts that
// differ only in letter case fold alike.
std::wstring folded_text(const std::string& utf8);
