#include <gtest/gtest.h>

#include <string>

#include "config/playlist.h"
#include "player/now_playing_text.h"

namespace {

TEST(TrackDisplayName, CutsTheFolderAndTheExtensionByCount) {
    playlist.folder = "C:\\Game\\Music";
    struct Case {
        std::string path;
        std::string name;
    };
    const Case cases[] = {
        {"C:\\Game\\Music\\Artist - Title.mp3", "Artist - Title"},
        {"C:\\Game\\Music\\Rock\\Artist - Title.ogg", "Rock\\Artist - Title"},
        // By count, not by matching the folder's text.
        {"D:\\Else\\Other\\x.wav", "x"},
        {"C:\\Game\\Music\\ab.mp", "a"},
        // Fewer than four characters below the folder: nothing to show.
        {"C:\\Game\\Music\\mp3", ""},
        {"short", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(track_display_name(c.path), c.name) << c.path;
    }
}

TEST(SplitArtistTitle, SplitsAtTheSeparatorIntoOneOrTwoPieces) {
    struct Case {
        std::string name;
        std::string artist;
        std::string title;
    };
    const Case cases[] = {
        {"Artist - Title", "Artist", "Title"},
        {"Title Only", "N/A", "Title Only"},
        {"A - B - C", "N/A", "N/A"},
        {"A - - B", "N/A", "N/A"},
        {"Artist - ", "Artist", ""},
        {" - Title", "", "Title"},
        {"Sub\\Artist - Title", "Sub\\Artist", "Title"},
        {"Artist-Title", "N/A", "Artist-Title"},
        {"", "N/A", ""},
        {"A  -  B", "A ", " B"},
    };
    for (const Case& c : cases) {
        const ArtistTitle split = split_artist_title(c.name);
        EXPECT_EQ(split.artist, c.artist) << '"' << c.name << '"';
        EXPECT_EQ(split.title, c.title) << '"' << c.name << '"';
    }
}

}  // namespace
