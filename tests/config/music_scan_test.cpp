#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/music_scan.h"
#include "config/playlist.h"
#include "startup/text_encoding.h"
#include "support/file_system_stand_in.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    test::write_file(file, "");
}

std::vector<std::string> below(const std::string& root, const std::vector<std::string>& paths) {
    std::vector<std::string> relative;
    for (const std::string& path : paths) {
        EXPECT_EQ(path.compare(0, root.size() + 1, root + "\\"), 0) << path;
        relative.push_back(path.substr(root.size() + 1));
    }
    return relative;
}

TEST(FindAudioFiles, AcceptsTheAudioExtensionsInAnyLetterCaseInNameOrder) {
    test::TempFolder folder;
    for (const char* name : {"a.mp3", "TRACK01.MP3", "c.flac", "d.aiff", ".mp3", "e.txt", "f.ogg",
                             "g.", "h.tar.wav", "i.mp1", "j.mp2", "k.aif", "l.Wav", "mp3",
                             "m.mp3.txt", "n.Opus", "o.OGA", "p.flac.bak", "q.aiffx", "r.fla",
                             "s.AiF", "t.Mp2"}) {
        touch(folder.path / name);
    }
    std::string root = folder.path.string();

    // Each with its own spelling, by name whatever the letter case.
    EXPECT_EQ(below(root, find_audio_files(root, AUDIO_EXTENSIONS)),
              (std::vector<std::string>{"a.mp3", "c.flac", "d.aiff", "f.ogg", "h.tar.wav",
                                        "i.mp1", "j.mp2", "k.aif", "l.Wav", "n.Opus", "o.OGA",
                                        "s.AiF", "t.Mp2", "TRACK01.MP3"}));
}

TEST(FindAudioFiles, WalksASubFolderRightAfterItsOwnEntry) {
    test::TempFolder folder;
    for (const char* name : {"b.mp3", "Live\\g.wav", "Live\\deeper\\h.ogg", "Live\\z.mp3",
                             "x.mp3\\inside.mp2", "c.ogg", "empty\\none.txt", "y.wav"}) {
        touch(folder.path / name);
    }
    std::string root = folder.path.string();

    EXPECT_EQ(below(root, find_audio_files(root, AUDIO_EXTENSIONS)),
              (std::vector<std::string>{"b.mp3", "c.ogg", "Live\\deeper\\h.ogg", "Live\\g.wav",
                                        "Live\\z.mp3", "x.mp3\\inside.mp2", "y.wav"}));
}

// FAT32 and exFAT list a folder in the order its entries were made, a server
// in its own: the walk gives the order of the names all the same, as NTFS
// lists them (letter case aside, the UTF-16 code units' order), and Wine,
// which sorts its listings, cannot show.
TEST(FindAudioFiles, GivesEachFoldersEntriesByNameWhateverOrderTheFileSystemListsThem) {
    test::TempFolder folder;
    const std::filesystem::path music = folder.path / "Music";
    for (const wchar_t* name : {L"10 Ten.mp3", L"2 Two.mp3", L"b\\y.ogg", L"B side.mp3",
                                L"a\\z.ogg", L"a\\Y.ogg", L"\u00C9t\u00E9.mp3", L"Eve.mp3",
                                L"_intro.wav", L"~last.wav"}) {
        touch(music / name);
    }
    const std::string root = utf8_from_wide(music.wstring());
    const std::vector<std::string> by_name = {
        "10 Ten.mp3", "2 Two.mp3", "a\\Y.ogg", "a\\z.ogg", "b\\y.ogg", "B side.mp3", "Eve.mp3",
        "_intro.wav", "~last.wav", "\xC3\x89t\xC3\xA9.mp3"};
    std::vector<std::string> found;
    {
        test::FileSystemRules rules;
        rules.unsorted_listings = true;
        test::FileSystemStandIn stand_in(rules);
        found = find_audio_files(root, AUDIO_EXTENSIONS);
    }
    EXPECT_EQ(below(root, found), by_name);
}

// Windows refuses paths of 260 characters or more without the long form:
// folders and files past the limit are found all the same.
TEST(FindAudioFiles, ReadsFoldersAndFilesPastThePathLimit) {
    test::TempFolder folder;
    const std::wstring album(60, L'a');
    std::filesystem::path deep = folder.path / L"Music";
    for (int level = 0; level < 5; ++level) {
        deep /= album + std::to_wstring(level);
    }
    touch(deep / L"deep.mp3");
    touch(folder.path / L"Music" / (std::wstring(240, L'n') + L".mp3"));
    ASSERT_GT(deep.wstring().size(), 300u);
    const std::string root = utf8_from_wide((folder.path / L"Music").wstring());
    std::vector<std::string> found;
    {
        test::FileSystemRules rules;
        rules.path_limit = true;
        test::FileSystemStandIn stand_in(rules);
        found = find_audio_files(root, AUDIO_EXTENSIONS);
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], utf8_from_wide((deep / L"deep.mp3").wstring()));
    EXPECT_EQ(below(root, {found[1]}), std::vector<std::string>{std::string(240, 'n') + ".mp3"});
}

// Windows names may hold a lone half of a UTF-16 surrogate pair, which no
// UTF-8 text spells and Wine's file names cannot hold: stood in by names it
// can. Such a file and the files of such a folder are listed, shown with
// U+FFFD, and opened by their exact names.
TEST(FindAudioFiles, ANameWithALoneSurrogateIsShownWithAReplacementAndOpenedByItsOwnName) {
    test::TempFolder folder;
    const std::filesystem::path music = folder.path / "Music";
    touch(music / "lone-high.mp3");
    touch(music / "folder-low" / "inner.ogg");
    const std::wstring high = std::wstring(L"a") + wchar_t(0xD800) + L".mp3";
    const std::wstring low = std::wstring(L"Live ") + wchar_t(0xDC01);
    const std::string root = utf8_from_wide(music.wstring());
    test::FileSystemRules rules;
    rules.shown_names = {{high, L"lone-high.mp3"}, {low, L"folder-low"}};
    test::FileSystemStandIn stand_in(rules);
    playlist = Playlist{};
    playlist.folder = root;
    scan_playlist();

    ASSERT_EQ(playlist.tracks.size(), 2u);
    EXPECT_EQ(track_key(playlist.tracks[0]), "a\xEF\xBF\xBD.mp3");
    EXPECT_EQ(track_key(playlist.tracks[1]), "Live \xEF\xBF\xBD\\inner.ogg");
    EXPECT_EQ(track_file_path(playlist.tracks[0].path), music.wstring() + L"\\" + high);
    EXPECT_EQ(track_file_path(playlist.tracks[1].path),
              music.wstring() + L"\\" + low + L"\\inner.ogg");
    for (const Track& track : playlist.tracks) {
        HANDLE file = CreateFileW(track_file_path(track.path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << track.path;
        CloseHandle(file);
    }
    playlist = Playlist{};
}

TEST(FindAudioFiles, GivesNothingForAMissingRootOrAFile) {
    test::TempFolder folder;
    touch(folder.path / "a.mp3");
    EXPECT_TRUE(find_audio_files((folder.path / "missing").string(), AUDIO_EXTENSIONS).empty());
    EXPECT_TRUE(find_audio_files((folder.path / "a.mp3").string(), AUDIO_EXTENSIONS).empty());
    EXPECT_TRUE(find_audio_files("", AUDIO_EXTENSIONS).empty());
}

// Made by the build: real.mp3, link.mp3 -> real.mp3, broken.mp3 -> a
// missing file, sub\\inner.ogg, sub\\loop -> the music folder itself,
// folder_link -> sub, and elsewhere_1 and elsewhere_2 -> one folder outside
// it holding far.mp3. Each folder is walked once, where the walk reaches it
// first; what is passed over is named in the log.
TEST(FindAudioFiles, FollowsLinksAndEntersEachFolderOnce) {
    const std::string root = ZYN_LINK_FIXTURE;
    test::LogCapture log;
    EXPECT_EQ(below(root, find_audio_files(root, AUDIO_EXTENSIONS)),
              (std::vector<std::string>{"elsewhere_1\\far.mp3", "folder_link\\inner.ogg",
                                        "link.mp3", "real.mp3"}));
    std::vector<std::string> passed_over;
    for (const std::string& line : log.lines_with("Passed over in the music folder: ")) {
        passed_over.push_back(line.substr(line.find(root) + root.size() + 1));
    }
    // Wine lists no link to nothing.
    EXPECT_EQ(passed_over, (std::vector<std::string>{
                               "elsewhere_2: a folder the walk has been in already",
                               "folder_link\\loop: a folder the walk has been in already",
                               "sub: a folder the walk has been in already"}));
}

// Whatever the ANSI code page holds (the test programs' is Western European):
// every name, and the folder's, in UTF-8.
TEST(FindAudioFiles, ListsNamesInAnyLanguageInUtf8) {
    test::TempFolder folder;
    const std::filesystem::path music = folder.path / L"M\u00FCzik \u97F3\u697D";
    for (const wchar_t* name : {L"\u66F2.mp3", L"\u0100.mp3", L"\u66F2\\inner.mp3",
                                L"\u00E9t\u00E9.mp3", L"ok.mp3", L"\u0416\u0435\u043D\u044F.flac",
                                L"\U0001F3B5 - \u8868.opus"}) {
        touch(music / name);
    }
    const std::string root = utf8_from_wide(music.wstring());
    EXPECT_EQ(root.substr(root.size() - 13), "M\xC3\xBCzik \xE9\x9F\xB3\xE6\xA5\xBD");
    std::vector<std::string> found = below(root, find_audio_files(root, AUDIO_EXTENSIONS));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         "ok.mp3", "\xC3\xA9t\xC3\xA9.mp3", "\xC4\x80.mp3",
                         "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F.flac", "\xE6\x9B\xB2.mp3",
                         "\xE6\x9B\xB2\\inner.mp3", "\xF0\x9F\x8E\xB5 - \xE8\xA1\xA8.opus"}));
}

TEST(ScanPlaylist, AppendsTaggedNATracksAndKeysAreRelativeToTheFolder) {
    test::TempFolder folder;
    touch(folder.path / "Music" / "Live" / "g.wav");
    playlist = Playlist{};
    playlist.folder = (folder.path / "Music").string();

    scan_playlist();
    ASSERT_EQ(playlist.tracks.size(), 1u);
    EXPECT_EQ(playlist.tracks[0].path, playlist.folder + "\\Live\\g.wav");
    EXPECT_EQ(playlist.tracks[0].tag, "N/A");
    EXPECT_EQ(track_key(playlist.tracks[0]), "Live\\g.wav");
    scan_playlist();
    EXPECT_EQ(playlist.tracks.size(), 2u);  // never cleared: the system scans once

    playlist.folder = "C:\\Game\\Music";
    EXPECT_EQ(track_key(Track{"C:\\Game\\Music\\Live\\g.wav", "N/A"}), "Live\\g.wav");
    EXPECT_EQ(track_key(Track{"C:\\Game\\Musi", "N/A"}), "");
    playlist = Playlist{};
}

}  // namespace
