// The text that announces a track, made from its file name, or from the
// file's own tags where its name does not say who sings what.
//
//   track_display_name("C:\\Game\\Music\\Artist - Title.mp3")  -> "Artist - Title"
//   split_artist_title("Artist - Title")  -> {"Artist", "Title"}
//   announce_track("C:\\Game\\Music\\01.mp3", "Band", "Song").name  -> "Band - Song"
#pragma once

#include <string>

// The track's path below the playlist folder (its key), without the dot and
// the extension of the file's own name, whatever its length ("Live\\x.flac"
// gives "Live\\x"); a name whose only dot leads it keeps it. A path that
// leaves nothing below the folder gives the empty text.
std::string track_display_name(const std::string& path);

struct ArtistTitle {
    std::string artist = "N/A";
    std::string title = "N/A";
};

// "Artist - Title" gives both; a name without " - " is the title alone; a
// name that " - " cuts into three or more pieces gives neither.
ArtistTitle split_artist_title(const std::string& display_name);

// How a track is announced: the name the control window and the toast show,
// and its artist and title for the game's banner.
struct TrackAnnouncement {
    std::string name;
    ArtistTitle names;
};

// From the file name as above, where the file's own name (below any folder)
// has " - ": players who name their files keep full control. Elsewhere from
// the artist and title tags (made showable; empty when absent), where there
// is one, with the file's own name for a missing title.
TrackAnnouncement announce_track(const std::string& path, const std::string& artist_tag,
                                 const std::string& title_tag);
