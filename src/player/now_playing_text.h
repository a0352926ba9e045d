// The text that announces a track, made from its file name alone (the file's
// own tags are not read).
//
//   track_display_name("C:\\Game\\Music\\Artist - Title.mp3")  -> "Artist - Title"
//   split_artist_title("Artist - Title")  -> {"Artist", "Title"}
#pragma once

#include <string>

// The track's path below the playlist folder, without the dot and the three
// characters of its extension. A path that leaves fewer than four characters
// below the folder gives the empty text.
std::string track_display_name(const std::string& path);

struct ArtistTitle {
    std::string artist = "N/A";
    std::string title = "N/A";
};

// "Artist - Title" gives both; a name without " - " is the title alone; a
// name that " - " cuts into three or more pieces gives neither.
ArtistTitle split_artist_title(const std::string& display_name);
