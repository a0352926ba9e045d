#include "player/now_playing_text.h"

#include <vector>

#include "config/playlist.h"

std::string track_display_name(const std::string& path) {
    // The folder and its separator are cut by count; the extension is what
    // follows the last dot of the file's own name, whatever its length.
    const std::size_t below_folder = playlist.folder.size() + 1;
    if (path.size() <= below_folder) {
        return {};
    }
    std::string name = path.substr(below_folder);
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t file_name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > file_name) {
        name.erase(dot);
    }
    return name;
}

ArtistTitle split_artist_title(const std::string& display_name) {
    static const std::string separator = " - ";
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t match = display_name.find(separator, start);
        if (match == std::string::npos) {
            pieces.push_back(display_name.substr(start));
            break;
        }
        pieces.push_back(display_name.substr(start, match - start));
        // On past the match's first character, so "A - - B" has three pieces
        // and every later piece begins with "- ".
        start = match + 1;
    }
    ArtistTitle result;
    if (pieces.size() == 1) {
        result.title = pieces[0];
    } else if (pieces.size() == 2) {
        result.artist = pieces[0];
        result.title = pieces[1].substr(2);
    }
    return result;
}

TrackAnnouncement announce_track(const std::string& path, const std::string& artist_tag,
                                 const std::string& title_tag) {
    TrackAnnouncement announced;
    announced.name = track_display_name(path);
    const std::string file_name = announced.name.substr(announced.name.find_last_of("\\/") + 1);
    if (file_name.find(" - ") != std::string::npos || (artist_tag.empty() && title_tag.empty())) {
        announced.names = split_artist_title(announced.name);
        return announced;
    }
    announced.names.title = title_tag.empty() ? file_name : title_tag;
    announced.name = announced.names.title;
    if (!artist_tag.empty()) {
        announced.names.artist = artist_tag;
        announced.name = artist_tag + " - " + announced.name;
    }
    return announced;
}
