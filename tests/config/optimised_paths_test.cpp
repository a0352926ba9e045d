// The indexed lookup, the one-pass merge and the grouped key search must give
// exactly what the plain algorithms give: the same buffer, the same file
// bytes, the same tags.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/ini_document.h"
#include "config/music_scan.h"
#include "config/playlist.h"
#include "config/text_search.h"
#include "reference_configuration.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Lets the unique_ptr below give a document back through ini_doc_free, also when a failed ASSERT
// leaves the test early.
struct FreeDocument {
    void operator()(IniDocument* doc) const { ini_doc_free(doc); }
};
using Document = std::unique_ptr<IniDocument, FreeDocument>;

// Each call builds a document of its own, so the same text parsed twice gives two buffers that can
// be merged into separately.
Document parse(const std::string& text) { return Document(ini_doc_from_text(text.data(), text.size())); }

// The empty name matters twice: it is written as the header "[]", and a lookup for "" also matches
// entries before any header, which the plain walk treats as having an empty section name.
const std::vector<std::string> SECTIONS = {"trax", "TRAX", "Trax", "core", "a", "", "b"};
const std::vector<std::string> KEYS = {"k", "K", "key", "KEY", "Key", "x.mp3", "X.MP3", "y", "z"};

// The list must not be empty, since its size is the divisor. The result refers into the list, so a
// caller that passes a temporary one has to copy the element within the same statement.
template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& from) {
    return from[random() % from.size()];
}

// INI-like text with the awkward parts: repeated and case-varied names,
// entries before any header, comments, unquoted and escaped values, no
// final line feed, a header that ends the text.
std::string random_text(std::mt19937& random, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        // Five draws in eight give a plain unquoted entry. The quoted ones hold a backslash and a
        // 't' as two characters, such as "v\t17", so the parser meets an escape.
        switch (random() % 8) {
            case 0:
                text += "[" + pick(random, SECTIONS) + "]";
                break;
            case 1:
                text += "; comment";
                break;
            case 2:
                text += pick(random, KEYS) + " = \"v\\t" + std::to_string(random() % 50) + "\"";
                break;
            default:
                text += pick(random, KEYS) + "=" + std::to_string(random() % 50);
                break;
        }
        // The last line gets its line ending only half the time; one ending in four is CRLF.
        if (i + 1 < lines || random() % 2) {
            text += random() % 4 ? "\n" : "\r\n";
        }
    }
    // Without a final line ending this header joins the last line, as in "k=3[trax"; with no lines
    // at all it is the whole text.
    if (random() % 4 == 0) {
        text += "[" + pick(random, SECTIONS);
    }
    return text;
}

// Built from a pointer range because the tokens are NUL-terminated: a plain C string conversion
// would stop after the first one.
std::string buffer(const IniDocument* doc) { return std::string(doc->data, doc->end); }

// Two copies of one destination receive the same source, one through each merge. Lookups are
// compared before and after, because entries the merge adds or changes must be seen by the indexed
// lookup too.
TEST(OptimisedPaths, MergeAndLookupMatchThePlainAlgorithmsOnRandomDocuments) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        std::string dest_text = random_text(random, random() % 12);
        // One source in five gets no leading header and may begin with an entry outside any
        // section. The plain merge stops there and returns 0, and the real one has to do likewise.
        std::string source_text = (random() % 5 ? "[" + pick(random, SECTIONS) + "]\n" : "") +
                                  random_text(random, random() % 12);
        Document fast = parse(dest_text);
        Document plain = parse(dest_text);
        Document source = parse(source_text);
        SCOPED_TRACE("destination:\n" + dest_text + "\nsource:\n" + source_text);

        for (const std::string& key : KEYS) {
            for (const std::string& section : SECTIONS) {
                // Both lookups search the same document and the pointers themselves are compared,
                // so with duplicate keys they must pick the same entry and not merely an equal
                // value.
                const char* a = ini_doc_lookup(fast.get(), section.c_str(), key.c_str());
                const char* b = reference_lookup(fast.get(), section.c_str(), key.c_str());
                ASSERT_EQ(a, b) << section << " / " << key;
            }
            ASSERT_EQ(ini_doc_lookup(fast.get(), nullptr, key.c_str()),
                      reference_lookup(fast.get(), nullptr, key.c_str()));
        }
        ASSERT_EQ(ini_doc_merge(fast.get(), source.get()), reference_merge(plain.get(), source.get()));
        // Compared after a refused merge as well: whatever was merged before the stop must be the
        // same in both.
        ASSERT_EQ(buffer(fast.get()), buffer(plain.get()));
        for (const std::string& key : KEYS) {
            ASSERT_EQ(ini_doc_lookup(fast.get(), "trax", key.c_str()),
                      reference_lookup(fast.get(), "trax", key.c_str()));
        }
    }
}

// A small alphabet makes short patterns repeat and overlap often, so many of them share
// beginnings.
TEST(OptimisedPaths, GroupedSearchFindsWhatAPlainSearchFinds) {
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            text += "abAB\\.\n"[random() % 7];
        }
        std::vector<std::string> patterns;
        for (int i = 0; i < 40; ++i) {
            std::size_t at = random() % text.size();
            // The position is below the text's size, so the pattern has at least one character;
            // near the end it is cut shorter than asked.
            std::string pattern = text.substr(at, 1 + random() % 9);
            if (random() % 2) {
                // Flipping this bit turns 'a' into 'A', which may still occur, but a backslash
                // into '|', which the text never holds.
                pattern[random() % pattern.size()] ^= 0x20;  // often no longer there
            }
            patterns.push_back(pattern);
        }
        // One character longer than the text, so it cannot occur, and a search must not read past
        // the end to find that out.
        patterns.push_back(text + "x");
        // Made after the last push_back: growing the vector moves the strings and would leave
        // earlier views dangling.
        std::vector<std::string_view> views(patterns.begin(), patterns.end());
        std::vector<char> hit = find_occurrences(text, views);
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            ASSERT_EQ(hit[i] != 0, text.find(patterns[i]) != std::string::npos) << patterns[i];
        }
    }
}

// A music folder of `tracks` files over sub-folders, some names differing
// only in letter case, a few beginning with '[', and a configuration file that
// lists part of them: some keys in other letter case, some in another section
// or a second "trax".
struct GeneratedLibrary {
    test::TempFolder root;
    std::string ini_text;

    GeneratedLibrary(std::mt19937& random, int tracks) {
        std::vector<std::string> keys;
        for (int i = 0; i < tracks; ++i) {
            std::string folder = "Artist " + std::to_string(random() % 7);
            // The digit follows the seven characters of "Artist ", so "Artist 3" becomes "ARTIST
            // 3".
            if (random() % 10 == 0) {
                folder = "ARTIST " + folder.substr(7);
            }
            // A token that begins with '[' is read as a header, so such a key could not be read
            // back as an entry.
            if (random() % 20 == 0) {
                folder = "[" + folder + "]";  // a key the file cannot hold
            }
            std::string name = "Song " + std::to_string(random() % 60);
            std::string extension = pick(random, std::vector<std::string>{"mp3", "ogg", "MP3", "wav"});
            std::string key = folder + (random() % 3 ? "\\Album\\" : "\\") + name + "." + extension;
            fs::path file = root.path / "Music" / key;
            fs::create_directories(file.parent_path());
            test::write_file(file, "");
            // A name drawn twice rewrites one file but stays twice in this list, so it can be
            // listed under two tags and both loaders must settle on the same one.
            keys.push_back(key);
        }
        ini_text = random() % 2 ? "[core]\nplaylist = Music\n" : "";
        std::string second = "";
        std::string other = "[other]\n";
        ini_text += "[trax]\n; listed\n";
        for (std::string key : keys) {
            switch (random() % 6) {
                case 0:
                    break;  // not listed
                case 1:
                    for (char& c : key) {
                        // Flips about one letter in four, in the folder, the name and the
                        // extension alike.
                        c = random() % 4 == 0 && std::isalpha(static_cast<unsigned char>(c)) ? c ^ 0x20 : c;
                    }
                    ini_text += key + " = " + pick(random, std::vector<std::string>{"IG", "FE"}) + "\n";
                    if (random() % 2) {
                        other += key + " = 1\n";
                    }
                    break;
                case 2:
                    second += key + " = \"FE\"\n";
                    break;
                default:
                    ini_text += key + " = IG\n";
                    break;
            }
        }
        // The first entry names a file the scan never finds. The second "Trax" comes after another
        // section, so a lookup that stops at the end of the first one would miss its entries.
        ini_text += "gone\\old.mp3 = FE\n" + other + "[Trax]\n" + second;
    }

    // The closing backslash is needed because the loaders append file names directly to this text.
    std::string folder() const { return root.path.string() + "\\"; }
    std::string ini_path() const { return folder() + "zyn.x86.ini"; }
};

// What a load leaves behind: the configuration file's content and one "key=tag" text per track, in
// playlist order, so a different order fails too.
struct Outcome {
    std::string file;
    std::vector<std::string> tags;
};

// Runs either loader from the same starting point. A null `ini_text` means no configuration file,
// which takes the loader through creating one.
Outcome run(void (*load)(const std::string&), const GeneratedLibrary& library,
            const std::string* ini_text) {
    std::error_code ignored;
    // Otherwise a run without a text would start from the file the previous run wrote.
    fs::remove(library.ini_path(), ignored);
    if (ini_text) {
        test::write_file(library.ini_path(), *ini_text);
    }
    // The scan appends to this global playlist, so tracks left from an earlier run would be
    // counted again.
    playlist = Playlist{};
    load(library.folder());
    Outcome outcome{test::read_file(library.ini_path()), {}};
    for (const Track& track : playlist.tracks) {
        outcome.tags.push_back(track_key(track) + "=" + track.tag);
    }
    playlist = Playlist{};
    return outcome;
}

TEST(OptimisedPaths, LoadingGivesTheSameFileAndTagsAsThePlainAlgorithms) {
    std::mt19937 random(4);
    // With 0 tracks not even the Music folder is made, so the loaders also meet a missing folder.
    for (int tracks : {0, 40, 400, 1500}) {
        GeneratedLibrary library(random, tracks);
        SCOPED_TRACE(tracks);
        const std::string* no_file = nullptr;
        const std::string* listed = &library.ini_text;
        for (const std::string* text : {no_file, listed}) {
            Outcome fast = run(load_configuration_in, library, text);
            Outcome plain = run(reference_load_configuration_in, library, text);
            EXPECT_EQ(fast.file, plain.file);
            EXPECT_EQ(fast.tags, plain.tags);
            // And the start after it, with that file.
            Outcome fast_again = run(load_configuration_in, library, &fast.file);
            Outcome plain_again = run(reference_load_configuration_in, library, &plain.file);
            EXPECT_EQ(fast_again.file, plain_again.file);
            EXPECT_EQ(fast_again.tags, plain_again.tags);
        }
    }
}

}  // namespace
