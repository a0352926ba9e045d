#include "overlay/shown_names.h"

#include <windows.h>

#include <algorithm>

#include "config/playlist.h"
#include "player/now_playing_text.h"

namespace {

ShownTracks made;

std::wstring wide_text(UINT code_page, const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int wide_size = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    std::wstring wide(wide_size, L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), wide_size);
    return wide;
}

}  // namespace

const ShownTracks& shown_tracks() { return made; }

void make_shown_tracks() {
    made = {};
    made.names.reserve(playlist.tracks.size());
    made.folded.reserve(playlist.tracks.size());
    for (const Track& track : playlist.tracks) {
        made.names.push_back(shown_text(track_display_name(track.path)));
        made.folded.push_back(folded_text(made.names.back()));
    }
}

std::string shown_text(const std::string& text) {
    const bool plain_ascii = std::all_of(text.begin(), text.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain_ascii || GetACP() == CP_UTF8) {
        return text;
    }
    const std::wstring wide = wide_text(CP_ACP, text);
    const int wide_size = static_cast<int>(wide.size());
    const int utf8_size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string utf8(utf8_size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), utf8_size, nullptr,
                        nullptr);
    return utf8;
}

std::wstring folded_text(const std::string& utf8) {
    std::wstring wide = wide_text(CP_UTF8, utf8);
    if (!wide.empty()) {
        CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return wide;
}
