/*
 * Runs whole starts of the configuration on real folders: a test lays out music and an INI file in
 * a temporary folder, loads them, and compares the global playlist and the rewritten file with
 * what it expects. Library owns the folder and clears the playlist before a load, while the file
 * stays, so a second load acts as the next start of the game. A load may rewrite the file, so the
 * order of loads and edits within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/file_replace.h"
#include "config/ini_document.h"
#include "config/music_scan.h"
#include "config/playlist.h"
#include "ini_token_walk.h"
#include "startup/text_encoding.h"
#include "startup/windows_path.h"
#include "support/file_system_stand_in.h"
#include "support/test_support.h"
#include "utf16_file.h"

namespace {

namespace fs = std::filesystem;

// [trax] comes last, so the track lines can simply be appended to give the whole file of a first
// start.
const std::string DEFAULT_TEXT = "[core]\nplaylist = \"Music\"\n\n[trax]\n";

// A plug-in folder with its music and its configuration file. Names and
// paths are UTF-8.
struct Library {
    test::TempFolder root;

    // The closing backslash belongs to the form load_configuration_in is given here: file and
    // folder names are joined straight onto it.
    std::string folder() const { return utf8_from_wide(root.path.wstring()) + "\\"; }
    std::string ini_path() const { return folder() + "zyn.x86.ini"; }
    fs::path ini_file() const { return root.path / "zyn.x86.ini"; }
    // The bytes of the file, as they are.
    std::string ini() const { return test::read_file(ini_file()); }
    // The text the plug-in wrote, after the byte-order mark it writes first.
    std::string written() const {
        const std::string bytes = ini();
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
        // A failed EXPECT does not stop the test, and substr throws when it starts past the end.
        // The min turns a file shorter than the mark into an empty text instead.
        return bytes.substr(std::min<std::size_t>(bytes.size(), 3));
    }
    // Puts down the bytes as given, with no mark added, so a file written from plain text differs
    // from what the plug-in would write.
    void write_ini(const std::string& text) const { test::write_file(ini_file(), text); }
    // Empty files are enough, because tracks are picked by name and not by content. `relative` may
    // hold folders, as in "Live\b.ogg"; they are made on the way.
    void add(const std::string& relative, const std::string& music = "Music") const {
        fs::path file = root.path / wide_from_utf8(music) / wide_from_utf8(relative);
        fs::create_directories(file.parent_path());
        test::write_file(file, "");
    }
    void load() const {
        // The playlist is global and would otherwise carry the tracks of the previous load into
        // this one.
        playlist = Playlist{};
        load_configuration_in(folder());
    }
};

// Tag by key, for tests where order does not matter. Tracks with equal keys would fall into one
// entry, so counts are checked on playlist.tracks.
std::map<std::string, std::string> tags() {
    std::map<std::string, std::string> found;
    for (const Track& track : playlist.tracks) {
        found[track_key(track)] = track.tag;
    }
    return found;
}

// Keys in playlist order, which is the order of the scan. Tests take the expected order from here
// because it depends on the file system.
std::vector<std::string> keys() {
    std::vector<std::string> found;
    for (const Track& track : playlist.tracks) {
        found.push_back(track_key(track));
    }
    return found;
}

// Lines as the plug-in writes them for new tracks: the key bare, with its backslashes single, and
// the value quoted.
std::string all_lines(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        text += key + " = \"ALL\"\n";
    }
    return text;
}

class Configuration : public testing::Test {
protected:
    void TearDown() override { playlist = Playlist{}; }
    Library library;
};

TEST_F(Configuration, FirstStartWithoutMusicWritesExactlyTheDefaultText) {
    library.load();
    EXPECT_EQ(config_path, library.ini_path());
    EXPECT_EQ(library.written(), DEFAULT_TEXT);
    EXPECT_EQ(playlist.name, "Music");
    // No Music folder exists in this test; the name and the folder are set all the same.
    EXPECT_EQ(playlist.folder, library.folder() + "Music");
    EXPECT_TRUE(playlist.tracks.empty());
}

TEST_F(Configuration, FirstStartListsEveryTrackInScanOrderAndLeavesTheTagsNA) {
    library.add("a.mp3");
    library.add("Live\\b.ogg");
    library.add("cover.jpg");
    library.load();
    // Three files were added, but cover.jpg is no audio file.
    ASSERT_EQ(playlist.tracks.size(), 2u);
    EXPECT_EQ(library.written(), DEFAULT_TEXT + all_lines(keys()));
    for (const Track& track : playlist.tracks) {
        // With no file at the start, the list goes to disk as "ALL" while the tags in memory stay
        // "N/A"; the next start is the first to read them back.
        EXPECT_EQ(track.tag, "N/A");
    }
}

TEST_F(Configuration, LaterStartKeepsTagsAndAddsNewTracksOnTopInReverseScanOrder) {
    // gone.mp3 has no file on disk. Its line must survive the rewrite, though it gives no track.
    library.write_ini("[core]\nplaylist = Rock\n[trax]\nx.mp3 = IG\ngone.mp3 = FE\n");
    for (const char* name : {"x.mp3", "a.mp3", "b.mp3", "c.mp3"}) {
        library.add(name, "Rock");
    }
    library.load();

    EXPECT_EQ(playlist.name, "Rock");
    EXPECT_EQ(playlist.folder, library.folder() + "Rock");
    EXPECT_EQ(tags(), (std::map<std::string, std::string>{
                          {"x.mp3", "IG"}, {"a.mp3", "ALL"}, {"b.mp3", "ALL"}, {"c.mp3", "ALL"}}));
    std::vector<std::string> added;
    for (const std::string& key : keys()) {
        if (key != "x.mp3") {
            // Each new key is put on top of the ones before it, so a scan that yields a, b, c
            // leaves c, b, a in the file. Inserting at the front builds the same order.
            added.insert(added.begin(), key);
        }
    }
    EXPECT_EQ(library.written(), "[core]\nplaylist = \"Rock\"\n\n[trax]\n" + all_lines(added) +
                                 "x.mp3 = \"IG\"\ngone.mp3 = \"FE\"\n");

    // Nothing new: the same bytes again.
    std::string before = library.ini();
    library.load();
    EXPECT_EQ(library.ini(), before);
}

// Names a key of the file cannot hold: written, each would read back as a
// header, a comment, a key cut at its '=' or a trimmed key.
const std::vector<std::string> UNFIT_NAMES = {"[Live] B - Two.mp3", "[2004] Album\\d.mp3",
                                              ";e.mp3", "x=y.mp3", " lead.mp3"};
// The same awkward characters in places where they do no harm: a bracket or semicolon that is not
// the first character, and backslashes.
const std::vector<std::string> ORDINARY_NAMES = {"a.mp3", "Live\\b.ogg", "Live [2004]\\c.mp3",
                                                 "z;y.mp3", "w.mp3"};

// Every entry of the file, as "section/key=value", after parsing it; and
// whether writing the parsed file gives its very bytes.
std::vector<std::string> parsed_entries(const std::string& text, bool* reads_back) {
    IniDocument* doc = ini_doc_from_text(text.data(), text.size());
    std::vector<std::string> entries;
    walk_ini_entries(doc, [&](const char* section, const char* key, const char* value) {
        // A key above the first header has no section, and a null pointer must not reach
        // std::string; such an entry reads "/key=value".
        entries.push_back(std::string(section ? section : "") + "/" + key + "=" + value);
        return true;
    });
    char* written = ini_doc_to_text(doc);
    *reads_back = written == text;
    // The text comes from the C heap and belongs to the caller, separately from the document.
    std::free(written);
    ini_doc_free(doc);
    // Sorted, as trax_entries is, so that the comparison covers which entries exist and not where
    // they stand.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The expected counterpart of parsed_entries for a file with the default playlist: {"a.mp3", "FE"}
// becomes "trax/a.mp3=FE".
std::vector<std::string> trax_entries(const std::map<std::string, std::string>& tags) {
    std::vector<std::string> entries = {"core/playlist=Music"};
    for (const auto& [key, tag] : tags) {
        entries.push_back("trax/" + key + "=" + tag);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(Configuration, TracksTheFileCannotHoldPlayEverywhereAndTheOthersKeepTheirTags) {
    for (const std::string& name : ORDINARY_NAMES) library.add(name);
    for (const std::string& name : UNFIT_NAMES) library.add(name);
    // Both rounds share one library, so each sets up its own starting file: the first has none,
    // the second replaces what the first left with the default text.
    for (bool file_at_first_start : {false, true}) {
        SCOPED_TRACE(file_at_first_start ? "file at the first start" : "no file at the first start");
        if (file_at_first_start) {
            library.write_ini(DEFAULT_TEXT);
        } else {
            fs::remove(library.ini_path());
        }
        // The start, its log lines, and the file it left.
        auto start = [&] {
            std::ostringstream out;
            std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
            library.load();
            // Restored before the first check, because a failing ASSERT returns from the lambda at
            // once and would leave std::cout pointing at a dead buffer.
            std::cout.rdbuf(previous);
            const std::string log = out.str();
            ASSERT_EQ(playlist.tracks.size(), ORDINARY_NAMES.size() + UNFIT_NAMES.size());
            for (const std::string& name : UNFIT_NAMES) {
                // Unlike ordinary tracks, which stay "N/A" when there is no file, these get "ALL"
                // at once, since no later start could read a tag for them.
                EXPECT_EQ(tags().at(name), "ALL") << name;
                std::string line = "[ INFO ] Not in zyn.x86.ini, which cannot hold its name; "
                                   "plays everywhere: " + name + "\n";
                std::size_t at = log.find(line);
                EXPECT_NE(at, std::string::npos) << log;
                EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said twice: " << name;
            }
            // One line for each of the five unfit names and nothing else on std::cout.
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
        };

        start();
        std::map<std::string, std::string> set_by_player;
        // Matched to ORDINARY_NAMES by position, so the two lists must stay equally long: "a.mp3"
        // gets "FE", "z;y.mp3" gets "Road".
        const char* player_tags[] = {"FE", "IG", "FE", "Road", "IG"};
        for (std::size_t i = 0; i < ORDINARY_NAMES.size(); ++i) {
            set_by_player[ORDINARY_NAMES[i]] = player_tags[i];
        }
        bool reads_back = false;
        std::map<std::string, std::string> all_listed;
        for (const std::string& name : ORDINARY_NAMES) all_listed[name] = "ALL";
        // The file lists the ordinary names alone; an unfit one would show up here as an extra or
        // a mangled entry.
        EXPECT_EQ(parsed_entries(library.written(), &reads_back), trax_entries(all_listed));
        EXPECT_TRUE(reads_back);

        // The player tags every listed track in the file.
        std::string edited = library.written();
        for (const auto& [key, tag] : set_by_player) {
            std::string line = key + " = \"ALL\"\n";
            std::size_t at = edited.find(line);
            ASSERT_NE(at, std::string::npos) << key;
            edited.replace(at, line.size(), key + " = \"" + tag + "\"\n");
        }
        library.write_ini(edited);

        // The first round reads the player's edit, the second reads what the first round left, so
        // a loss that shows only after a rewrite is caught too.
        for (int next = 0; next < 2; ++next) {
            start();
            for (const auto& [key, tag] : set_by_player) {
                EXPECT_EQ(tags().at(key), tag) << key;
            }
            // The edit kept the writer's own form, so the text must come back unchanged; only the
            // mark is put before it again.
            EXPECT_EQ(library.written(), edited);
            EXPECT_EQ(parsed_entries(library.written(), &reads_back), trax_entries(set_by_player));
            EXPECT_TRUE(reads_back);
        }
    }
}

struct CaseOfFile {
    // Also becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> tracks;  // below Music
    std::string file;
    std::map<std::string, std::string> tags;
    std::string written;  // "" when the new keys' order depends on the platform
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const CaseOfFile& c, std::ostream* out) { *out << c.name; }

class ConfigurationFile : public testing::TestWithParam<CaseOfFile> {
protected:
    void TearDown() override { playlist = Playlist{}; }
};

TEST_P(ConfigurationFile, TagsTheTracksAndRewritesTheFile) {
    const CaseOfFile& c = GetParam();
    Library library;
    for (const std::string& track : c.tracks) {
        library.add(track);
    }
    library.write_ini(c.file);
    library.load();
    EXPECT_EQ(tags(), c.tags);
    EXPECT_EQ(library.written(), c.written);
}

// The letter-case rows belong together. For "Rock\x.mp3" the file lists only "rock\x.mp3", so the
// track counts as new; setting "ALL" then matches the old line in either case and replaces "IG"
// without adding a line. Once the exact spelling stands anywhere in the text, even under [other],
// the value is looked up and "IG" is kept. With both [trax] and [TRAX], tags come from either, and
// a new key goes on top of the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationFile,
    testing::Values(
        CaseOfFile{"KeyInsideALongerKeyIsNotListed",
                   {"Song.mp3"},
                   "[trax]\nMy Song.mp3 = IG\n",
                   {{"Song.mp3", "ALL"}},
                   "[trax]\nSong.mp3 = \"ALL\"\nMy Song.mp3 = \"IG\"\n"},
        CaseOfFile{"KeyOfOtherLetterCaseGetsAllAndItsValueReplaced",
                   {"Rock\\x.mp3"},
                   "[trax]\nrock\\x.mp3 = \"IG\"\n",
                   {{"Rock\\x.mp3", "ALL"}},
                   "[trax]\nrock\\x.mp3 = \"ALL\"\n"},
        CaseOfFile{"KeyOfOtherLetterCaseCountsWhenTheTextHoldsTheKey",
                   {"Rock\\x.mp3"},
                   "[trax]\nrock\\x.mp3 = \"IG\"\n[other]\nRock\\x.mp3 = 1\n",
                   {{"Rock\\x.mp3", "IG"}},
                   "[trax]\nrock\\x.mp3 = \"IG\"\n\n[other]\nRock\\x.mp3 = \"1\"\n"},
        CaseOfFile{"KeyListedOnlyInAnotherSection",
                   {"a.mp3"},
                   "[core]\na.mp3 = FE\n",
                   {{"a.mp3", "ALL"}},
                   "[core]\na.mp3 = \"FE\"\n\n[trax]\na.mp3 = \"ALL\"\n"},
        CaseOfFile{"CommentsGoAndEveryValueIsQuoted",
                   {"a.mp3"},
                   "; my music\r\n[core] ; main\r\nplaylist = Music\r\n\r\n[trax]\r\n"
                   "a.mp3=FE ; tag\r\n",
                   {{"a.mp3", "FE ; tag"}},
                   "[core]\nplaylist = \"Music\"\n\n[trax]\na.mp3 = \"FE ; tag\"\n"},
        CaseOfFile{"AByteOrderMarkIsNotPartOfTheText",
                   {"a.mp3"},
                   "\xEF\xBB\xBF[core]\nplaylist = Music\n[trax]\na.mp3 = FE\n",
                   {{"a.mp3", "FE"}},
                   "[core]\nplaylist = \"Music\"\n\n[trax]\na.mp3 = \"FE\"\n"},
        CaseOfFile{"TwoSectionsOfOneName",
                   {"b.mp3", "c.mp3", "d.mp3"},
                   "[trax]\na.mp3 = FE\n[core]\nplaylist = Music\n[TRAX]\nb.mp3 = IG\nc.mp3 = FE\n",
                   {{"b.mp3", "IG"}, {"c.mp3", "FE"}, {"d.mp3", "ALL"}},
                   "[trax]\nd.mp3 = \"ALL\"\na.mp3 = \"FE\"\n\n[core]\nplaylist = \"Music\"\n\n[TRAX]\n"
                   "b.mp3 = \"IG\"\nc.mp3 = \"FE\"\n"},
        CaseOfFile{"EscapedTagsReadBackUnchanged",
                   {"a.mp3"},
                   "[trax]\na.mp3 = \"F\\tE \\\"x\\\" \\\\ \\r\\n\"\n",
                   {{"a.mp3", "F\tE \"x\" \\ \r\n"}},
                   "[trax]\na.mp3 = \"F\\tE \\\"x\\\" \\\\ \\r\\n\"\n"},
        CaseOfFile{"EmptyFileGetsTheTrackList",
                   {"a.mp3"},
                   "",
                   {{"a.mp3", "ALL"}},
                   "[trax]\na.mp3 = \"ALL\"\n"},
        CaseOfFile{"UnterminatedLastLineAndNoTraxSection",
                   {"a.mp3"},
                   "[core]\nplaylist = Music",
                   {{"a.mp3", "ALL"}},
                   "[core]\nplaylist = \"Music\"\n\n[trax]\na.mp3 = \"ALL\"\n"},
        CaseOfFile{"AnAbsolutePlaylistNamesNoFolder",
                   {"a.mp3"},
                   "[core]\nplaylist = D:\\Music\n[trax]\n",
                   {},
                   "[core]\nplaylist = \"D:\\\\Music\"\n\n[trax]\n"}),
    [](const testing::TestParamInfo<CaseOfFile>& info) { return info.param.name; });

// Names in four scripts in a playlist folder of a non-ASCII name, through
// every form the file may have: written by an editor in UTF-8, with a
// byte-order mark or without, in UTF-16 with its mark (Notepad's "Unicode"
// and "Unicode big endian"), or by an older version in the ANSI code page,
// which could list none but the Western name. Each start keeps every tag and
// writes UTF-8 with the mark; none takes the file for damaged.
TEST_F(Configuration, NamesInAnyLanguageKeepTheirTagsInEveryFormOfTheFile) {
    // The Western European form is read through the system's own code page, so its bytes mean the
    // expected names only under 1252.
    ASSERT_EQ(GetACP(), 1252u);
    const std::string music = "Mus\xC3\xAFk";
    const std::string western = "J\xC3\xB6rg.mp3";
    const std::string cyrillic = "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F.flac";
    const std::string kanji = "Live\\\xE8\xA1\xA8.opus";  // a Shift-JIS trail byte 0x5C
    // One character beyond U+FFFF, a surrogate pair in UTF-16, with an extension in mixed case
    // that the scan must still accept.
    const std::string note = "\xF0\x9F\x8E\xB5.Ogg";
    const std::string utf8 = "[core]\nplaylist = " + music + "\n[trax]\n" + western + " = FE\n" +
                             cyrillic + " = IG\n" + kanji + " = Road\n" + note + " = FE\n";
    const std::map<std::string, std::string> all_tagged = {
        {western, "FE"}, {cyrillic, "IG"}, {kanji, "Road"}, {note, "FE"}};
    struct Form {
        const char* what;
        std::string bytes;
        std::map<std::string, std::string> tags;
    };
    const Form forms[] = {
        {"UTF-8 with the mark", "\xEF\xBB\xBF" + utf8, all_tagged},
        {"UTF-8 without it", utf8, all_tagged},
        {"UTF-16 little-endian", utf16_file(utf8, true), all_tagged},
        {"UTF-16 big-endian", utf16_file(utf8, false), all_tagged},
        {"Western European", "[core]\nplaylist = \"Mus\xEFk\"\n[trax]\nJ\xF6rg.mp3 = \"FE\"\n",
         {{western, "FE"}, {cyrillic, "ALL"}, {kanji, "ALL"}, {note, "ALL"}}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        Library here;
        for (const std::string& name : {western, cyrillic, kanji, note}) {
            here.add(name, music);
        }
        here.write_ini(form.bytes);
        test::LogCapture log;
        // The first start reads the form under test; the second and third read the UTF-8 file that
        // the start before them left.
        for (int start = 0; start < 3; ++start) {
            here.load();
            if (start == 0) {  // the player's own file stays beside
                EXPECT_EQ(test::read_file(backup_path(here.ini_path())), form.bytes);
            }
            EXPECT_EQ(playlist.name, music);
            EXPECT_EQ(playlist.folder, here.folder() + music);
            EXPECT_EQ(tags(), form.tags);
            const std::string text = here.written();
            // Searched line by line rather than compared whole, because the place of newly added
            // keys follows the scan order.
            for (const auto& [key, tag] : form.tags) {
                EXPECT_NE(text.find(key + " = \"" + tag + "\"\n"), std::string::npos) << key;
            }
        }
        // UTF-16 text in Latin letters is half NUL bytes, so a check that merely looked for a NUL
        // would call these files damaged.
        EXPECT_EQ(log.lines_with("damaged").size() + log.lines_with("restored").size(), 0u);
        EXPECT_FALSE(fs::exists(damaged_path(here.ini_path())));
    }
}

// Windows refuses paths of 260 characters or more without the long form: a
// game folder that deep gets its file written, read again with its tags,
// and its music found.
TEST_F(Configuration, AGameFolderPastThePathLimitKeepsItsFileAndFindsItsMusic) {
    fs::path deep = library.root.path;
    for (int level = 0; level < 4; ++level) {
        // Each level adds 61 characters and a separator, so the four make 248 before the temporary
        // folder's own path is counted.
        deep /= std::wstring(60, L'g') + std::to_wstring(level);
    }
    fs::create_directories(deep / L"Music");
    test::write_file(deep / L"Music" / L"a.mp3", "");
    const std::string folder = utf8_from_wide(deep.wstring()) + "\\";
    // With more than 250 characters, the 11 of "zyn.x86.ini" bring the file's path to at least
    // 262, past the limit of 260.
    ASSERT_GT(folder.size(), 250u);
    test::FileSystemRules rules;
    rules.path_limit = true;
    // Set up after the test has made its folders and its track, and in force for both loads and
    // the edit between them.
    test::FileSystemStandIn stand_in(rules);
    playlist = Playlist{};
    load_configuration_in(folder);
    ASSERT_EQ(tags(), (std::map<std::string, std::string>{{"a.mp3", "N/A"}}));
    // The player's edit. config_path is itself too long for a plain call, and CREATE_ALWAYS
    // empties the file that the first start wrote.
    HANDLE file = CreateFileW(long_form(wide_from_utf8(config_path)).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string text = "[trax]\na.mp3 = FE\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    playlist = Playlist{};
    load_configuration_in(folder);
    // "FE" stands nowhere but in the edited file, so it proves that the long path was read and not
    // just written.
    EXPECT_EQ(tags(), (std::map<std::string, std::string>{{"a.mp3", "FE"}}));
}

TEST_F(Configuration, AKeyLongerThanTheFormatterKeepsItsWholeLine) {
    std::string deep;
    for (int level = 0; level < 9; ++level) {
        deep += "a sub-folder whose name is long enough to make a deep path " +
                std::to_string(level) + "\\";
    }
    deep += "track.mp3";
    // Nine levels of 61 characters and "track.mp3" make 558.
    ASSERT_GT(deep.size(), 520u);
    library.add(deep);
    library.add("z.mp3");

    library.load();
    EXPECT_EQ(library.written(), DEFAULT_TEXT + all_lines(keys()));
    EXPECT_EQ(keys().size(), 2u);

    library.write_ini(library.written() + "\n");  // something to rewrite
    library.load();
    EXPECT_EQ(tags(), (std::map<std::string, std::string>{{deep, "ALL"}, {"z.mp3", "ALL"}}));
    // The added empty line is gone and the long key is whole, so reading and rewriting did not cut
    // it.
    EXPECT_EQ(library.written(), DEFAULT_TEXT + all_lines(keys()));
}

TEST_F(Configuration, AReadOnlyFileIsReadButNotChanged) {
    const std::string text = "[trax]\na.mp3 = IG\n";
    library.write_ini(text);
    SetFileAttributesW(library.ini_file().c_str(), FILE_ATTRIBUTE_READONLY);
    library.add("a.mp3");
    library.add("b.mp3");
    library.load();
    // b.mp3 plays with "ALL" although it cannot be added to the file: tagging does not wait for a
    // successful write.
    EXPECT_EQ(tags(), (std::map<std::string, std::string>{{"a.mp3", "IG"}, {"b.mp3", "ALL"}}));
    EXPECT_EQ(library.ini(), text);
    EXPECT_FALSE(fs::exists(replacement_path(library.ini_path())));
}

TEST_F(Configuration, AReadOnlyFolderIsWrittenAsWindowsDoes) {
    // On Windows the attribute on a folder does not stop files being written.
    library.add("a.mp3");
    SetFileAttributesA(library.root.path.string().c_str(), FILE_ATTRIBUTE_READONLY);
    library.load();
    EXPECT_EQ(library.written(), DEFAULT_TEXT + "a.mp3 = \"ALL\"\n");
}

TEST_F(Configuration, AFileThatCannotBeReplacedStaysAsItWas) {
    const std::string text = "[trax]\na.mp3 = IG\n";
    library.write_ini(text);
    // A folder under the replacement's name keeps the new file from being made, so the write fails
    // before the old file is touched.
    fs::create_directory(replacement_path(library.ini_path()));
    library.add("a.mp3");
    library.add("b.mp3");
    library.load();
    EXPECT_EQ(tags(), (std::map<std::string, std::string>{{"a.mp3", "IG"}, {"b.mp3", "ALL"}}));
    EXPECT_EQ(library.ini(), text);
}

TEST_F(Configuration, AFolderInThePlaceOfTheFileGivesDefaultsAndIsLeftAlone) {
    fs::create_directory(library.ini_path());
    // A file inside shows that the folder was neither emptied nor replaced.
    test::write_file(fs::path(library.ini_path()) / "keep.txt", "mine");
    library.add("a.mp3");
    library.load();
    EXPECT_EQ(playlist.name, "Music");
    EXPECT_EQ(playlist.folder, library.folder() + "Music");
    // "ALL" and not the "N/A" of a first start: something stands at the file's path, so this is
    // not taken for a missing file.
    EXPECT_EQ(tags(), (std::map<std::string, std::string>{{"a.mp3", "ALL"}}));
    EXPECT_TRUE(fs::is_directory(library.ini_path()));
    EXPECT_EQ(test::read_file(fs::path(library.ini_path()) / "keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(replacement_path(library.ini_path())));
}

TEST_F(Configuration, AFileThatCannotBeReadGivesDefaultsAndIsNotWritten) {
    const std::string text = "[core]\nplaylist = Rock\n[trax]\na.mp3 = IG\n";
    library.write_ini(text);
    library.add("a.mp3");
    // Another program holds the file open without sharing it.
    HANDLE held = CreateFileA(library.ini_path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    library.load();
    // Released before the checks, since reading the file back would fail while it is held without
    // sharing.
    CloseHandle(held);
    // The file says "Rock" and "IG"; "Music" and "ALL" show that neither was taken from it.
    EXPECT_EQ(playlist.name, "Music");
    EXPECT_EQ(tags(), (std::map<std::string, std::string>{{"a.mp3", "ALL"}}));
    EXPECT_EQ(library.ini(), text);
}

// A crash or a power cut soon after a write left the file full of NUL
// bytes: the start keeps it aside, takes the backup that the last write
// kept, and says so. An empty file is an empty configuration, as it always
// was. One that cannot be kept aside is neither restored nor written.
TEST_F(Configuration, AFileLeftFullOfNulBytesIsKeptAsideAndRestoredFromItsBackup) {
    // In the writer's form but without the mark, so the first load below has something to rewrite
    // and therefore leaves a backup.
    const std::string text = "[core]\nplaylist = \"Rock\"\n\n[trax]\na.mp3 = \"IG\"\n";
    struct Case {
        const char* what;
        std::string damaged;
        bool backup;
        std::map<std::string, std::string> tags;
        const char* log;
    };
    const Case cases[] = {
        {"zero-filled", std::string(text.size(), '\0'), true, {{"a.mp3", "IG"}},
         "Configuration restored from "},
        {"zero-filled, no backup", std::string(text.size(), '\0'), false, {},
         "Configuration damaged, with no sound "},
        {"empty", "", true, {}, nullptr},
        {"zero-filled, cannot be kept aside", std::string(text.size(), '\0'), true, {},
         "Configuration damaged and left as it is: "},
    };
    for (const Case& c : cases) {
        Library library;
        // The track lies under Rock, so it is found only if the playlist name came back from the
        // backup. With the defaults, Music is searched and the tags stay empty.
        library.add("a.mp3", "Rock");
        library.write_ini(text);
        library.load();  // the write keeps the file as it was beside
        ASSERT_EQ(fs::exists(backup_path(library.ini_path())), true) << c.what;
        if (!c.backup) {
            fs::remove(backup_path(library.ini_path()));
        }
        library.write_ini(c.damaged);
        // The case is recognised by the end of its description, so rewording that text changes
        // what is tested.
        const bool left_alone = std::string(c.what).ends_with("cannot be kept aside");
        if (left_alone) {
            // A folder already under the name for the damaged file keeps it from being put there.
            fs::create_directory(damaged_path(library.ini_path()));
        }
        test::LogCapture log;
        library.load();
        EXPECT_EQ(tags(), c.tags) << c.what;
        EXPECT_EQ(playlist.name, c.tags.empty() ? "Music" : "Rock") << c.what;
        // A restored file and one without a backup give two notes, the finding and the write. The
        // empty file gives only the write, and the one left alone only the finding.
        const auto notes = log.lines_with("Configuration ");
        // and "Configuration written", but where it was left alone
        EXPECT_EQ(notes.size(), c.log && !left_alone ? 2u : 1u) << c.what;
        if (c.log) {
            EXPECT_NE(notes[0].find(c.log), std::string::npos) << c.what << ": " << notes[0];
        }
        if (c.log && !left_alone) {
            // The damaged bytes are kept exactly, even where the backup has taken their place.
            EXPECT_EQ(test::read_file(damaged_path(library.ini_path())), c.damaged) << c.what;
        }
        if (left_alone) {
            EXPECT_EQ(library.ini(), c.damaged);
        }
    }
}

TEST(ModuleFolder, IsTheFullFolderOfTheModuleEndingInOneBackslash) {
    char own[MAX_PATH] = {};
    // A null module means the running program, here the test executable that the configuration
    // code is linked into.
    GetModuleFileNameA(nullptr, own, sizeof own);
    std::string expected = own;
    // Cuts after the last backslash and keeps it: "C:\Game\test.exe" becomes "C:\Game\".
    expected.erase(expected.find_last_of('\\') + 1);
    EXPECT_EQ(module_folder(), expected);
    // Two calls give one address, so the result is a lasting string that callers may refer to, not
    // a temporary.
    EXPECT_EQ(&module_folder(), &module_folder());
}

}  // namespace
