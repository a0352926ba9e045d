/*
 * Checks the path of a configuration file from bytes on disk to an IniDocument and back. Documents
 * are compared through their token lists, so a case shows what was understood and not how it was
 * spelled. The files lie under a folder with a non-ASCII name, which puts the UTF-8 path handling
 * to work in each read and write.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/configuration_file.h"
#include "config/file_replace.h"
#include "config/ini_document.h"
#include "startup/text_encoding.h"
#include "support/test_support.h"
#include "utf16_file.h"

namespace {

// unique_ptr calls this for non-null pointers only, so a failed read can be held in a Document as
// well.
struct FreeDocument {
    void operator()(IniDocument* doc) const { ini_doc_free(doc); }
};
using Document = std::unique_ptr<IniDocument, FreeDocument>;

// Each token ends in a NUL inside the document's buffer, so it can be copied as a C string. A
// header keeps its "[" but not its "]": "[s]" gives "[s".
std::vector<std::string> tokens(const IniDocument* doc) {
    std::vector<std::string> found;
    for (const char* p = ini_first_token(doc); p < doc->end; p = ini_next_token(p, doc->end)) {
        found.emplace_back(p);
    }
    return found;
}

Document parse(const std::string& text) {
    return Document(ini_doc_from_text(text.data(), text.size()));
}

// A path below the test's folder through a folder named in three scripts.
std::string utf8_path(const test::TempFolder& folder, const char* file) {
    // Code page 1252 holds only the first of the three names, so a path sent through it would not
    // reach this folder.
    const std::filesystem::path below = folder.path / L"J\u00F6rg \u0416 \u8868";
    std::filesystem::create_directories(below);
    return utf8_from_wide((below / file).wstring());
}

TEST(ConfigurationFile, ReadsEmptyAndWholeFilesAndNothingThatIsNotAFile) {
    test::TempFolder folder;
    const std::string empty_file = utf8_path(folder, "empty.ini");
    test::write_file(wide_from_utf8(empty_file), "");
    Document empty(read_configuration_file(empty_file));
    ASSERT_TRUE(empty);
    // An empty file gives a document of no length, which callers can tell from the null of a
    // failed read.
    EXPECT_EQ(empty->data, empty->end);

    // Cleared first, so that the error checked below cannot be left over from an earlier call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(read_configuration_file(utf8_path(folder, "missing.ini")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(read_configuration_file(utf8_from_wide(folder.path.wstring())), nullptr);  // a folder

    const std::string file = utf8_path(folder, "a.ini");
    test::write_file(wide_from_utf8(file), "[s]\r\nk = \"v\"\r\n");
    Document doc(read_configuration_file(file));
    ASSERT_TRUE(doc);
    EXPECT_EQ(tokens(doc.get()), (std::vector<std::string>{"[s", "k", "v"}));
}

// The forms a file may be in, all read as the same UTF-8 text. The
// Shift-JIS value is what older versions wrote under code page 932 for
// "hyou" (0x95 0x5C): its trail byte escaped, as every backslash was.
TEST(ConfigurationFile, ReadsUtf8AndUtf16WithTheirMarksAndOlderAnsiFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        // Used only for bytes that are neither marked nor valid UTF-8: the case "UTF-8 without it"
        // passes 1252 and still reads as UTF-8.
        unsigned code_page;
        std::vector<std::string> tokens;
    };
    const std::vector<std::string> western = {"[core", "playlist", "Mus\xC3\xAFk", "[trax",
                                              "J\xC3\xB6rg.mp3", "F\\E"};
    // In the Shift-JIS case the key holds 95 5C bare and the value holds 95 5C 5C, yet both give
    // the same character, as only values are escaped. The lone surrogate needs its length, 10,
    // spelled out, because the literal contains NULs.
    const Case cases[] = {
        {"UTF-8 with the mark",
         "\xEF\xBB\xBF[core]\nplaylist = Mus\xC3\xAFk\n[trax]\nJ\xC3\xB6rg.mp3 = \"F\\\\E\"\n", 1252,
         western},
        {"UTF-8 without it",
         "[core]\nplaylist = Mus\xC3\xAFk\n[trax]\nJ\xC3\xB6rg.mp3 = \"F\\\\E\"\n", 1252, western},
        {"Western European", "[core]\nplaylist = Mus\xEFk\n[trax]\nJ\xF6rg.mp3 = \"F\\\\E\"\n",
         1252, western},
        {"Shift-JIS", "[trax]\n\x95\x5C.mp3 = \"\x95\x5C\x5C\"\n", 932,
         {"[trax", "\xE8\xA1\xA8.mp3", "\xE8\xA1\xA8"}},
        {"UTF-16 little-endian",
         utf16_file("[core]\r\nplaylist = Mus\xC3\xAFk\r\n[trax]\r\n"
                    "J\xC3\xB6rg.mp3 = \"F\\\\E\"\r\n",
                    true),
         1252, western},
        {"UTF-16 big-endian",
         utf16_file("[core]\nplaylist = Mus\xC3\xAFk\n[trax]\nJ\xC3\xB6rg.mp3 = \"F\\\\E\"\n", false),
         1252, western},
        {"UTF-16 with a lone surrogate", std::string("\xFF\xFEk\0=\0a\0\x00\xD8", 10), 1252,
         {"k", "a\xEF\xBF\xBD"}},
        {"the mark alone", "\xEF\xBB\xBF", 1252, {}},
        {"ASCII", "[core]\nplaylist = Music\n", 1252, {"[core", "playlist", "Music"}},
    };
    for (const Case& c : cases) {
        Document doc(configuration_from_bytes(c.bytes, c.code_page));
        ASSERT_TRUE(doc) << c.what;
        EXPECT_EQ(tokens(doc.get()), c.tokens) << c.what;
    }
}

TEST(ConfigurationFile, WritesTheMarkAndTheWritersFormAndLeavesNothingBeside) {
    test::TempFolder folder;
    const std::string file = utf8_path(folder, "a.ini");
    test::write_file(wide_from_utf8(file), "old text that is longer than the new one\n");
    Document doc = parse("[s]\nJ\xC3\xB6rg = v\n");
    ASSERT_TRUE(write_configuration_file(doc.get(), file));
    // The value went in bare and comes out quoted; no tail of the longer old text remains.
    EXPECT_EQ(test::read_file(wide_from_utf8(file)), "\xEF\xBB\xBF[s]\nJ\xC3\xB6rg = \"v\"\n");
    EXPECT_FALSE(std::filesystem::exists(wide_from_utf8(replacement_path(file))));
    Document again(read_configuration_file(file));
    EXPECT_EQ(tokens(again.get()), tokens(doc.get()));

    // A document without entries is still written, as the three bytes of the mark.
    ASSERT_TRUE(write_configuration_file(parse("").get(), file));
    EXPECT_EQ(test::read_file(wide_from_utf8(file)), "\xEF\xBB\xBF");
}

TEST(ConfigurationFile, AWriteThatCannotCompleteLeavesTheOldFile) {
    test::TempFolder folder;
    const std::string read_only = utf8_path(folder, "read-only.ini");
    test::write_file(wide_from_utf8(read_only), "[s]\nmine = 1\n");
    SetFileAttributesW(wide_from_utf8(read_only).c_str(), FILE_ATTRIBUTE_READONLY);
    // The file beside cannot be made: a folder has its name.
    const std::string blocked = utf8_path(folder, "blocked.ini");
    test::write_file(wide_from_utf8(blocked), "[s]\nmine = 2\n");
    std::filesystem::create_directory(wide_from_utf8(replacement_path(blocked)));

    Document doc = parse("[s]\nother = x\n");
    EXPECT_FALSE(write_configuration_file(doc.get(), read_only));
    EXPECT_EQ(test::read_file(wide_from_utf8(read_only)), "[s]\nmine = 1\n");
    // A refused write must also take away the file it made beside the target.
    EXPECT_FALSE(std::filesystem::exists(wide_from_utf8(replacement_path(read_only))));
    EXPECT_FALSE(write_configuration_file(doc.get(), blocked));
    EXPECT_EQ(test::read_file(wide_from_utf8(blocked)), "[s]\nmine = 2\n");
    EXPECT_FALSE(write_configuration_file(doc.get(), utf8_from_wide(folder.path.wstring())));
}

}  // namespace
