#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/music_scan.h"
#include "config/playlist.h"
#include "startup/text_encoding.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    test::write_file(file, "");
}

// The walk as the platform lists the entries: a folder's contents right
// after the folder.
void platform_order(const fs::path& folder, const std::string& prefix,
                    std::vector<std::string>& out) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = prefix + entry.path().filename().string();
        if (entry.is_directory()) {
            platform_order(entry.path(), name + "\\", out);
        } else {
            out.push_back(name);
        }
    }
}

std::vector<std::string> below(const std::string& root, const std::vector<std::string>& paths) {
    std::vector<std::string> relative;
    for (const std::string& path : paths) {
        EXPECT_EQ(path.compare(0, root.size() + 1, root + "\\"), 0) << path;
        relative.push_back(path.substr(root.size() + 1));
    }
    return relative;
}

std::vector<std::string> only_accepted(const std::vector<std::string>& all,
                                       const std::vector<std::string>& accepted) {
    std::vector<std::string> kept;
    for (const std::string& name : all) {
        if (std::find(accepted.begin(), accepted.end(), name) != accepted.end()) {
            kept.push_back(name);
        }
    }
    return kept;
}

TEST(FindAudioFiles, AcceptsTheAudioExtensionsInAnyLetterCaseInPlatformOrder) {
    test::TempFolder folder;
    for (const char* name : {"a.mp3", "TRACK01.MP3", "c.flac", "d.aiff", ".mp3", "e.txt", "f.ogg",
                             "g.", "h.tar.wav", "i.mp1", "j.mp2", "k.aif", "l.Wav", "mp3",
                             "m.mp3.txt", "n.Opus", "o.OGA", "p.flac.bak", "q.aiffx", "r.fla",
                             "s.AiF", "t.Mp2"}) {
        touch(folder.path / name);
    }
    // Each with its own spelling.
    std::vector<std::string> accepted = {"TRACK01.MP3", "a.mp3", "c.flac", "d.aiff", "f.ogg",
                                         "h.tar.wav", "i.mp1", "j.mp2", "k.aif", "l.Wav",
                                         "n.Opus", "o.OGA", "s.AiF", "t.Mp2"};
    std::string root = folder.path.string();

    std::vector<std::string> found = below(root, find_audio_files(root, AUDIO_EXTENSIONS));

    std::vector<std::string> listed;
    platform_order(folder.path, "", listed);
    EXPECT_EQ(found, only_accepted(listed, accepted));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, accepted);
}

TEST(FindAudioFiles, WalksASubFolderRightAfterItsOwnEntry) {
    test::TempFolder folder;
    for (const char* name : {"b.mp3", "Live\\g.wav", "Live\\deeper\\h.ogg", "Live\\z.mp3",
                             "x.mp3\\inside.mp2", "c.ogg", "empty\\none.txt", "y.wav"}) {
        touch(folder.path / name);
    }
    std::string root = folder.path.string();

    std::vector<std::string> found = below(root, find_audio_files(root, AUDIO_EXTENSIONS));

    std::vector<std::string> listed;
    platform_order(folder.path, "", listed);
    EXPECT_EQ(found, only_accepted(listed, {"b.mp3", "Live\\g.wav", "Live\\deeper\\h.ogg",
                                            "Live\\z.mp3", "x.mp3\\inside.mp2", "c.ogg",
                                            "y.wav"}));
    EXPECT_EQ(found.size(), 7u);
}

TEST(FindAudioFiles, GivesNothingForAMissingRootOrAFile) {
    test::TempFolder folder;
    touch(folder.path / "a.mp3");
    EXPECT_TRUE(find_audio_files((folder.path / "missing").string(), AUDIO_EXTENSIONS).empty());
    EXPECT_TRUE(find_audio_files((folder.path / "a.mp3").string(), AUDIO_EXTENSIONS).empty());
    EXPECT_TRUE(find_audio_files("", AUDIO_EXTENSIONS).empty());
}

TEST(FindAudioFiles, FollowsLinksToFilesButNotToFolders) {
    // Made by the build: real.mp3, link.mp3 -> real.mp3, sub\inner.ogg,
    // folder_link -> sub, broken.mp3 -> a missing file.
    std::string root = ZYN_LINK_FIXTURE;
    std::vector<std::string> found = below(root, find_audio_files(root, AUDIO_EXTENSIONS));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"link.mp3", "real.mp3", "sub\\inner.ogg"}));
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
