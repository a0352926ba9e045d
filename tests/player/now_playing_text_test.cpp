/*
 * Checks how a track's path and tags become the text shown for it, from the display name through
 * the artist and title split to the full announcement. Each test walks a table of inputs and
 * expected results. The display name depends on the global playlist.folder, so the tests that need
 * it set it first and do not rely on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/playlist.h"
#include "player/now_playing_text.h"

namespace {

TEST(TrackDisplayName, CutsTheFolderByCountAndTheExtensionOfAnyLength) {
    // This folder has 13 characters, and the separator after it goes too, so 14 are cut from each
    // path. "D:\\Else\\Other" is also 13 long, which leaves "x" of that row; "short" has fewer
    // than 14 and gives an empty name.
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
        {"C:\\Game\\Music\\TRACK01.MP3", "TRACK01"},
        {"C:\\Game\\Music\\d.flac", "d"},
        {"C:\\Game\\Music\\c.aiff", "c"},
        {"C:\\Game\\Music\\v1.2 - Song.opus", "v1.2 - Song"},
        {"C:\\Game\\Music\\Live.2001\\Song.oga", "Live.2001\\Song"},
        {"C:\\Game\\Music\\\xE8\xA1\xA8.mp3", "\xE8\xA1\xA8"},
        // No extension: the whole name, a leading dot included.
        {"C:\\Game\\Music\\Live.2001\\Song", "Live.2001\\Song"},
        {"C:\\Game\\Music\\.mp3", ".mp3"},
        // Nothing below the folder: nothing to show.
        {"C:\\Game\\Music\\", ""},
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
    // Without a separator the whole name is the title and the artist is "N/A"; with one, an empty
    // side stays empty. More than one gives "N/A" twice, even in "A - - B", where the two share a
    // space. Only one space on each side belongs to the separator, so "A  -  B" keeps the others.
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

// The file's own name decides: with " - " it keeps full control; without,
// the tags speak where there are any.
TEST(AnnounceTrack, TakesTheTagsWhereTheFileNameHasNoSeparator) {
    playlist.folder = "C:\\Music";
    struct Case {
        std::string path;
        std::string artist_tag;
        std::string title_tag;
        std::string name;
        std::string artist;
        std::string title;
    };
    // An empty string stands for a tag that is absent: a missing title falls back to the display
    // name, a missing artist to "N/A" and is left out of the joined name. With both absent the
    // display name is split, folder included, so "Live - 2004\\01" gives "Live" and "2004\\01".
    const Case cases[] = {
        {"C:\\Music\\01.mp3", "Band", "Song", "Band - Song", "Band", "Song"},
        {"C:\\Music\\01.mp3", "", "Song", "Song", "N/A", "Song"},
        {"C:\\Music\\01.mp3", "Band", "", "Band - 01", "Band", "01"},
        {"C:\\Music\\01.mp3", "", "", "01", "N/A", "01"},
        // A separator inside a tag is the tag's own.
        {"C:\\Music\\01.mp3", "A - B", "C - D", "A - B - C - D", "A - B", "C - D"},
        {"C:\\Music\\Artist - Title.mp3", "Band", "Song", "Artist - Title", "Artist", "Title"},
        // Only the file's own name counts, not its folder's.
        {"C:\\Music\\Live - 2004\\01.mp3", "Band", "Song", "Band - Song", "Band", "Song"},
        {"C:\\Music\\Live - 2004\\01.mp3", "", "", "Live - 2004\\01", "Live", "2004\\01"},
        {"C:\\Music\\Live\\A - B.mp3", "Band", "Song", "Live\\A - B", "Live\\A", "B"},
    };
    for (const Case& c : cases) {
        const TrackAnnouncement announced = announce_track(c.path, c.artist_tag, c.title_tag);
        // Several rows have the same path, so the tags are printed as well to tell which one
        // failed.
        EXPECT_EQ(announced.name, c.name) << c.path << " " << c.artist_tag << "/" << c.title_tag;
        EXPECT_EQ(announced.names.artist, c.artist) << c.path;
        EXPECT_EQ(announced.names.title, c.title) << c.path;
    }
}

}  // namespace
