/*
 * Builds the playlist's shown names and their folded forms side by side, so one index serves both
 * lists.
 */
#include "overlay/shown_names.h"

#include <windows.h>

#include "config/playlist.h"
#include "player/now_playing_text.h"

namespace {

ShownTracks made;

std::wstring wide_text(UINT code_page, const std::string& text) {
    const int size = static_cast<int>(text.size());
    // This first call only counts the UTF-16 units; with an explicit size no terminator is
    // counted, and empty text gives 0.
    const int wide_size = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    std::wstring wide(wide_size, L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), wide_size);
    return wide;
}

}  // namespace

const ShownTracks& shown_tracks() { return made; }

void make_shown_tracks() {
    // Starting from empty lets a second call replace the names instead of appending to them.
    made = {};
    made.names.reserve(playlist.tracks.size());
    made.folded.reserve(playlist.tracks.size());
    for (const Track& track : playlist.tracks) {
        made.names.push_back(track_display_name(track.path));
        made.folded.push_back(folded_text(made.names.back()));
    }
}

std::wstring folded_text(const std::string& utf8) {
    std::wstring wide = wide_text(CP_UTF8, utf8);
    if (!wide.empty()) {
        CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return wide;
}
