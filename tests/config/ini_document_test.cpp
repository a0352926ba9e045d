/*
 * Checks the INI document code from parsing to merging, with expected results spelled out as exact
 * bytes or text. A document is one buffer from data to end in which names, keys and values lie as
 * zero-terminated tokens, so the tests compare either that raw buffer, the tokens walked from it,
 * or the text written back from it. Lookups, puts, splices and merges work on that same buffer,
 * and a put or splice can move it. Return values are 1 for success and 0 for a refusal, and a
 * refused put must leave the bytes as they were.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/ini_document.h"

namespace {

using namespace std::string_literals;

// Lets unique_ptr release a document through ini_doc_free. unique_ptr does not call its deleter on
// null, so a failed parse needs no check here.
struct FreeDocument {
    void operator()(IniDocument* doc) const { ini_doc_free(doc); }
};
using Document = std::unique_ptr<IniDocument, FreeDocument>;

// The length is passed along with the pointer, so zero bytes inside the text reach the parser
// instead of ending it early.
Document parse(const std::string& text) { return Document(ini_doc_from_text(text.data(), text.size())); }

// A section token keeps its opening bracket and loses the closing one: "[core]" comes out as
// "[core". That bracket is what tells a header from a key or value in the expected lists.
std::vector<std::string> tokens(const IniDocument* doc) {
    std::vector<std::string> found;
    for (const char* p = ini_first_token(doc); p < doc->end; p = ini_next_token(p, doc->end)) {
        found.emplace_back(p);
    }
    return found;
}

// The text from ini_doc_to_text belongs to the caller and is released with free, so it is copied
// into a string first.
std::string written(const IniDocument* doc) {
    char* text = ini_doc_to_text(doc);
    std::string copy = text;
    std::free(text);
    return copy;
}

// Takes the bytes from data up to, but not including, end. Zeros between tokens are kept, so two
// buffers compare equal only if their gaps match too.
std::string buffer(const IniDocument* doc) { return std::string(doc->data, doc->end); }

// The written form differs from the input where the writer normalises: values get quotes, comments
// and incomplete lines go, and a blank line separates sections.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
    std::string written;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class Parsing : public testing::TestWithParam<ParseCase> {};

TEST_P(Parsing, GivesTheTokensAndTheWritersForm) {
    const ParseCase& c = GetParam();
    Document doc = parse(c.text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(tokens(doc.get()), c.tokens);
    // The zero stands just past the content. It terminates the last token when the text has no
    // final line end, as with "[tr".
    EXPECT_EQ(*doc->end, 0);
    EXPECT_EQ(written(doc.get()), c.written);
    // The written form reads back into the same tokens.
    EXPECT_EQ(tokens(parse(c.written).get()), c.tokens);
}

// The byte order mark case shows how strictly a line is judged: its first line starts with the
// mark, not a bracket, and has no equals sign, so it is dropped and playlist is left outside any
// section. The lambda's names become part of the test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parsing,
    testing::Values(
        ParseCase{"DefaultText", "[core]\nplaylist = \"Music\"\n\n[trax]\n",
                  {"[core", "playlist", "Music", "[trax"},
                  "[core]\nplaylist = \"Music\"\n\n[trax]\n"},
        ParseCase{"CommentAfterUnquotedValueBelongsToIt", "k = v ; note\nq = \"v\" ; note\n",
                  {"k", "v ; note", "q", "v"}, "k = \"v ; note\"\nq = \"v\"\n"},
        ParseCase{"LinesWithoutKeyOrValueAreDropped",
                  "key value\nk =\nk = \"\"\n= v\nkept = 1\n", {"kept", "1"}, "kept = \"1\"\n"},
        ParseCase{"HeaderNameIsNotTrimmed", "[ core ]\nk = v\n", {"[ core ", "k", "v"},
                  "[ core ]\nk = \"v\"\n"},
        ParseCase{"TextAfterHeaderIsANewLine", "[a] k = v\n", {"[a", "k", "v"},
                  "[a]\nk = \"v\"\n"},
        ParseCase{"UnclosedQuoteAndUnknownEscape", "k = \"a\\tb\\qc\n", {"k", "a\tb" "qc"},
                  "k = \"a\\tbqc\"\n"},
        ParseCase{"EscapesReadBackUnchanged", "k = \"\\t\\n\\r\\\"\\\\x\"\n",
                  {"k", "\t\n\r\"\\x"}, "k = \"\\t\\n\\r\\\"\\\\x\"\n"},
        ParseCase{"BackslashAtLineEndEndsTheValue", "k = \"ab\\\nq = 1\n", {"k", "ab", "q", "1"},
                  "k = \"ab\"\nq = \"1\"\n"},
        ParseCase{"ClosingQuoteDropsTheRest", "k = \"v\"junk\n", {"k", "v"}, "k = \"v\"\n"},
        ParseCase{"QuotesInsideUnquotedValueStay", "k = a\"b\"\n", {"k", "a\"b\""},
                  "k = \"a\\\"b\\\"\"\n"},
        ParseCase{"BlanksAndCarriageReturnsAroundAreDropped", "\t k \t=  \t v w \t\r\n",
                  {"k", "v w"}, "k = \"v w\"\n"},
        ParseCase{"LeadingBlankLineAndComment", "\n; comment\n[core]\nplaylist = \"Music\"\n",
                  {"[core", "playlist", "Music"}, "[core]\nplaylist = \"Music\"\n"},
        ParseCase{"OnlyComments", "; one\n\n  ; two\n", {}, ""},
        ParseCase{"Empty", "", {}, ""},
        ParseCase{"EntriesBeforeTheFirstHeaderAndBlankLineBetweenSections",
                  "a = 1\n[s]\nb = 2\n[t]\n", {"a", "1", "[s", "b", "2", "[t"},
                  "a = \"1\"\n[s]\nb = \"2\"\n\n[t]\n"},
        ParseCase{"ByteOrderMarkIsPartOfTheFirstLine",
                  "\xEF\xBB\xBF[core]\nplaylist = Music\n", {"playlist", "Music"},
                  "playlist = \"Music\"\n"},
        ParseCase{"ZeroBytesSeparateLikeLineEnds", "a = 1\0b = 2\0"s, {"a", "1", "b", "2"},
                  "a = \"1\"\nb = \"2\"\n"},
        ParseCase{"UnclosedHeaderAtTheEnd", "k = v\n[tr", {"k", "v", "[tr"},
                  "k = \"v\"\n[tr]\n"},
        ParseCase{"HighBytesAreOrdinary", "\xE9t\xE9 = \"\xFF\"\n", {"\xE9t\xE9", "\xFF"},
                  "\xE9t\xE9 = \"\xFF\"\n"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// Parsing keeps the length: the nine bytes of "[s]\nk = v" stay nine, with the bracket, line end,
// blanks and equals sign turned to zeros. Later offsets therefore match those of the source text.
TEST(IniDocument, ParsesInPlaceZeroingEverythingButNamesKeysAndValues) {
    Document doc = parse("[s]\nk = v");
    EXPECT_EQ(buffer(doc.get()), "[s\0\0k\0\0\0v"s);
}

// With a null pointer the length of 5 is ignored, and the result is a usable empty document rather
// than null.
TEST(IniDocument, AbsentTextGivesAnEmptyDocument) {
    Document doc(ini_doc_from_text(nullptr, 5));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->data, doc->end);
    EXPECT_EQ(written(doc.get()), "");
}

// A null section searches the whole document, while an empty one matches only entries ahead of the
// first header. Names are compared untrimmed, so " core" does not find "core".
TEST(IniLookup, IgnoresLetterCaseAndSearchesEverySectionOfTheName) {
    Document doc = parse(
        "top = 0\n[core]\nplaylist = Music\n[trax]\na.mp3 = FE\n[other]\nonly = x\n"
        "[TRAX]\nb.mp3 = IG\nA.MP3 = late\n");
    IniDocument* d = doc.get();
    EXPECT_STREQ(ini_doc_lookup(d, "CORE", "PlayList"), "Music");
    EXPECT_EQ(ini_doc_lookup(d, "core", "only"), nullptr);
    EXPECT_STREQ(ini_doc_lookup(d, "trax", "b.mp3"), "IG");
    EXPECT_STREQ(ini_doc_lookup(d, "trax", "a.mp3"), "FE");  // the first occurrence wins
    EXPECT_STREQ(ini_doc_lookup(d, nullptr, "only"), "x");
    EXPECT_STREQ(ini_doc_lookup(d, "", "top"), "0");
    EXPECT_EQ(ini_doc_lookup(d, "", "only"), nullptr);
    EXPECT_EQ(ini_doc_lookup(d, " core", "playlist"), nullptr);
    // The entry's key is the stored spelling, a.mp3, not the A.mp3 that was asked for.
    IniEntry entry = ini_doc_find(d, "trax", "A.mp3");
    EXPECT_STREQ(entry.key, "a.mp3");
    EXPECT_STREQ(entry.value, "FE");
}

// Lookups are made between the changes so that an answer remembered from before a put or merge
// would show. Deleting the only entry also removes its section, so the merge has to create trax
// again.
TEST(IniLookup, SeesEveryChange) {
    Document doc = parse("[trax]\na = 1\n");
    EXPECT_STREQ(ini_doc_lookup(doc.get(), "trax", "a"), "1");
    ASSERT_EQ(ini_doc_put(doc.get(), "trax", "A", "2"), 1);
    EXPECT_STREQ(ini_doc_lookup(doc.get(), "trax", "a"), "2");
    ASSERT_EQ(ini_doc_put(doc.get(), "trax", "a", ""), 1);
    EXPECT_EQ(ini_doc_lookup(doc.get(), "trax", "a"), nullptr);
    Document source = parse("[trax]\nb = 3\n");
    ASSERT_EQ(ini_doc_merge(doc.get(), source.get()), 1);
    EXPECT_STREQ(ini_doc_lookup(doc.get(), "trax", "b"), "3");
}

// The puts run in order on one document, and only the end result is compared. An empty value asks
// for deletion.
struct PutCase {
    const char* name;
    std::string text;
    std::vector<std::vector<const char*>> puts;  // section, key, value
    std::string buffer;
    std::string written;
};

void PrintTo(const PutCase& c, std::ostream* out) { *out << c.name; }

class Putting : public testing::TestWithParam<PutCase> {};

TEST_P(Putting, ChangesTheBufferByteForByte) {
    const PutCase& c = GetParam();
    Document doc = parse(c.text);
    for (const auto& put : c.puts) {
        ASSERT_EQ(ini_doc_put(doc.get(), put[0], put[1], put[2]), 1) << put[1];
    }
    EXPECT_EQ(buffer(doc.get()), c.buffer);
    EXPECT_EQ(written(doc.get()), c.written);
}

// A put entry is stored tightly as key, zero, value, zero right behind the header, while parsed
// entries keep the wider gaps of their source line: "a = 1" is a, three zeros, 1. The literals are
// split before digits because "\03" would be read as one octal escape, and the s suffix keeps the
// embedded zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, Putting,
    testing::Values(
        PutCase{"NewKeysGoOnTop", "[s]\na = 1\n", {{"s", "b", "2"}, {"s", "c", "3"}},
                "[s\0\0c\0" "3\0b\0" "2\0a\0\0\0" "1\0"s, "[s]\nc = \"3\"\nb = \"2\"\na = \"1\"\n"},
        PutCase{"MissingSectionIsAppendedBehindAZero", "[s]\nk = v", {{"t", "x", "y"}},
                "[s\0\0k\0\0\0v\0[t\0x\0y\0"s, "[s]\nk = \"v\"\n\n[t]\nx = \"y\"\n"},
        PutCase{"ReplacingKeepsTheStoredKey", "[s]\nKey = old\nz = 1\n", {{"S", "kEY", "new"}},
                "[s\0\0Key\0\0\0new\0z\0\0\0" "1\0"s, "[s]\nKey = \"new\"\nz = \"1\"\n"},
        PutCase{"DeletingAnEntry", "[s]\na = 1\nb = 2\n", {{"s", "A", ""}},
                "[s\0\0b\0\0\0" "2\0"s, "[s]\nb = \"2\"\n"},
        PutCase{"DeletingTheOnlyEntryRemovesTheSection", "[s]\na = 1\n[t]\nb = 2\n",
                {{"s", "a", ""}}, "[t\0\0b\0\0\0" "2\0"s, "[t]\nb = \"2\"\n"},
        PutCase{"DeletingAMissingKeyChangesNothing", "[s]\na = 1\n",
                {{"s", "zz", ""}, {"none", "a", ""}}, "[s\0\0a\0\0\0" "1\0"s, "[s]\na = \"1\"\n"},
        PutCase{"OnlyTheFirstSectionOfANameChanges", "[t]\na = 1\n[t]\nb = 2\n",
                {{"T", "b", "3"}}, "[t\0\0b\0" "3\0a\0\0\0" "1\0[t\0\0b\0\0\0" "2\0"s,
                "[t]\nb = \"3\"\na = \"1\"\n\n[t]\nb = \"2\"\n"},
        PutCase{"IntoAHeaderThatEndsTheText", "[t", {{"t", "a", "1"}, {"t", "b", "2"}},
                "[t\0b\0" "2\0a\0" "1\0"s, "[t]\nb = \"2\"\na = \"1\"\n"},
        PutCase{"IntoAnEmptyDocument", "", {{"s", "k", "v"}}, "[s\0k\0v\0"s, "[s]\nk = \"v\"\n"}),
    [](const testing::TestParamInfo<PutCase>& info) { return info.param.name; });

TEST(IniPut, RefusesMissingArgumentsAndEmptyKeys) {
    Document doc = parse("[s]\na = 1\n");
    std::string before = buffer(doc.get());
    EXPECT_EQ(ini_doc_put(nullptr, "s", "a", "1"), 0);
    EXPECT_EQ(ini_doc_put(doc.get(), nullptr, "a", "1"), 0);
    EXPECT_EQ(ini_doc_put(doc.get(), "s", nullptr, "1"), 0);
    EXPECT_EQ(ini_doc_put(doc.get(), "s", "a", nullptr), 0);
    EXPECT_EQ(ini_doc_put(doc.get(), "s", "", "1"), 0);
    EXPECT_EQ(buffer(doc.get()), before);
}

// A key is judged by what its written line would parse as. A bracket or semicolon matters only as
// the first character, an equals sign or line feed anywhere, and blanks, tabs or carriage returns
// only at the ends. A section name is not trimmed, so just a closing bracket or a line feed spoils
// it.
TEST(IniPut, RefusesKeysAndSectionsThatWouldNotReadBackAsThemselves) {
    struct Case {
        std::string section, key;
        bool fits;
    } cases[] = {
        {"trax", "[Live] B - Two.mp3", false},  // a header
        {"trax", ";e.mp3", false},              // a comment
        {"trax", "x=y.mp3", false},             // key x, value y.mp3 ...
        {"trax", " lead.mp3", false},           // trimmed
        {"trax", "\tlead.mp3", false},
        {"trax", "\rlead.mp3", false},
        {"trax", "end.mp3 ", false},
        {"trax", "end.mp3\r", false},
        {"trax", "a\nb.mp3", false},             // two lines
        {"tr]ax", "a.mp3", false},
        {"tr\nax", "a.mp3", false},
        {"trax", "a\rb.mp3", true},
        {"trax", "Live [2004]\\a;b.mp3", true},
        {"trax", "\"quoted\" name.mp3", true},
        {"trax", "two  blanks.mp3", true},
        {" tr\rax [", "a.mp3", true},
        {"", "a.mp3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + " / " + c.key);
        // The two checks together must predict the put's answer below, so a caller can ask
        // beforehand.
        EXPECT_EQ(ini_key_fits(c.key) && ini_section_fits(c.section), c.fits);
        Document doc = parse("[trax]\na.mp3 = FE\nz.mp3 = IG\n");
        std::string before = buffer(doc.get());
        EXPECT_EQ(ini_doc_put(doc.get(), c.section.c_str(), c.key.c_str(), "ALL"), c.fits ? 1 : 0);
        if (!c.fits) {
            EXPECT_EQ(buffer(doc.get()), before);
            continue;
        }
        // Written and parsed again: the same entries, the others untouched.
        Document again = parse(written(doc.get()));
        EXPECT_EQ(tokens(again.get()), tokens(doc.get()));
        EXPECT_STREQ(ini_doc_lookup(again.get(), c.section.c_str(), c.key.c_str()), "ALL");
        EXPECT_STREQ(ini_doc_lookup(again.get(), "trax", "a.mp3"), "FE");
        EXPECT_STREQ(ini_doc_lookup(again.get(), "trax", "z.mp3"), "IG");
    }
}

// The value passed in points into the buffer that the put is about to grow, so it has to outlast a
// reallocation or a shift of the bytes.
TEST(IniPut, AValueFromTheSameDocumentSurvivesTheBufferMoving) {
    Document doc = parse("[s]\na = some value\n");
    ASSERT_EQ(ini_doc_put(doc.get(), "t", "b", ini_doc_lookup(doc.get(), "s", "a")), 1);
    ASSERT_EQ(ini_doc_put(doc.get(), "s", "a", ini_doc_lookup(doc.get(), "t", "b")), 1);
    EXPECT_STREQ(ini_doc_lookup(doc.get(), "t", "b"), "some value");
    EXPECT_STREQ(ini_doc_lookup(doc.get(), "s", "a"), "some value");
}

// Without a zero placed before the new header, the value would run on as "Music[trax".
TEST(IniPut, AnUnterminatedLastLineDoesNotRunIntoANewSection) {
    Document doc = parse("[core]\nplaylist = Music");
    ASSERT_EQ(ini_doc_put(doc.get(), "trax", "a.mp3", "ALL"), 1);
    EXPECT_STREQ(ini_doc_lookup(doc.get(), "core", "playlist"), "Music");
    EXPECT_STREQ(ini_doc_lookup(doc.get(), "trax", "a.mp3"), "ALL");
}

// A splice replaces old_length bytes at a position with new ones: at 1, two bytes of "abcd"
// replaced by "X" give "aXd". Position 4 with length 0 appends, and replacing all four with
// nothing empties the document.
TEST(IniSplice, KeepsTheBufferExactlyAsLargeAsItsContent) {
    struct Case {
        std::size_t at, old_length;
        std::string bytes, result;
    } cases[] = {
        {1, 2, "XY", "aXYd"}, {1, 2, "X", "aXd"}, {1, 1, "XYZ", "aXYZcd"}, {4, 0, "e", "abcde"},
        {0, 4, "", ""},
    };
    for (const Case& c : cases) {
        Document doc = parse("abcd");  // one key line without '=': cleared
        std::string text = "abcd";
        // Parsing cleared the line but left four bytes in the buffer, which is exactly the room
        // this copy needs.
        std::copy(text.begin(), text.end(), doc->data);  // raw bytes to splice on
        ASSERT_EQ(ini_doc_splice(doc.get(), doc->data + c.at, c.bytes.data(), c.old_length,
                                 c.bytes.size()),
                  1);
        EXPECT_EQ(buffer(doc.get()), c.result);
        EXPECT_EQ(*doc->end, 0);
    }
}

// a.mp3 goes on top, then b.mp3 above it. OLD.mp3 changes the existing old.mp3 in place, and the
// later A.MP3 turns a.mp3 from ALL to FE, so a repeated key ends with its last value, though a
// lookup in the source would give the first.
TEST(IniMerge, PutsEverySourceEntryNewKeysOnTopInReverseOrder) {
    Document dest = parse("[core]\nplaylist = \"Music\"\n\n[trax]\nold.mp3 = \"IG\"\n");
    Document source = parse("[trax]\na.mp3 = ALL\nb.mp3 = ALL\nOLD.mp3 = ALL\nA.MP3 = FE\n[new]\nx = 1\n");
    ASSERT_EQ(ini_doc_merge(dest.get(), source.get()), 1);
    EXPECT_EQ(written(dest.get()),
              "[core]\nplaylist = \"Music\"\n\n[trax]\nb.mp3 = \"ALL\"\na.mp3 = \"FE\"\n"
              "old.mp3 = \"ALL\"\n\n[new]\nx = \"1\"\n");
}

// The entry ahead of any header stops the merge at once, so b never arrives. A header without
// entries adds no section.
TEST(IniMerge, StopsAtAnEntryBeforeAnyHeaderAndAcceptsAnEmptySource) {
    Document dest = parse("[s]\na = 1\n");
    std::string before = buffer(dest.get());
    EXPECT_EQ(ini_doc_merge(dest.get(), parse("x = 1\n[s]\nb = 2\n").get()), 0);
    EXPECT_EQ(buffer(dest.get()), before);
    EXPECT_EQ(ini_doc_merge(dest.get(), parse("; nothing\n").get()), 1);
    EXPECT_EQ(ini_doc_merge(dest.get(), parse("[only a header]\n").get()), 1);
    EXPECT_EQ(buffer(dest.get()), before);
}

TEST(IniMerge, IntoItselfGivesWhatMergingACopyGives) {
    // A key without a value at the end (no parser makes one) sends the merge
    // through its puts, which grow the buffer that the merge walks.
    auto make = [] {
        Document doc = parse("[s]\na = 1\n[S]\nc = 2\nd = 3\n");
        // Inserts one byte at the end, replacing none. The last line ended in a zero, so x becomes
        // a token of its own.
        ini_doc_splice(doc.get(), doc->end, "x", 0, 1);
        return doc;
    };
    Document self = make();
    Document dest = make();
    Document copy = make();
    EXPECT_EQ(ini_doc_merge(self.get(), self.get()), ini_doc_merge(dest.get(), copy.get()));
    EXPECT_EQ(buffer(self.get()), buffer(dest.get()));
    EXPECT_STREQ(ini_doc_lookup(self.get(), "s", "c"), "2");

    // Both sections share a name, and a put goes to the first of them: c is added there on top,
    // while the second keeps its own copy.
    Document parsed = parse("[s]\na = 1\n[S]\nc = 2\n");
    EXPECT_EQ(ini_doc_merge(parsed.get(), parsed.get()), 1);
    EXPECT_EQ(written(parsed.get()), "[s]\nc = \"2\"\na = \"1\"\n\n[S]\nc = \"2\"\n");
}

// Entries merged before the refused key stay: b is in the result, and c, which comes after it, is
// not.
TEST(IniMerge, StopsAtAKeyThatAPutRefusesAsThePutsDo) {
    Document dest = parse("[trax]\na = 1\n");
    // A source buffer of raw tokens: b, then a key that would read back as
    // the key x with the value y = 3.
    Document source = parse("");
    const char raw[] = "[trax\0b\0" "2\0x=y\0" "3\0c\0" "4";
    // The size leaves out the literal's own closing zero, so the last token, 4, ends at the
    // document's end and relies on the zero there.
    ini_doc_splice(source.get(), source->data, raw, 0, sizeof raw - 1);
    EXPECT_EQ(ini_doc_merge(dest.get(), source.get()), 0);
    EXPECT_EQ(written(dest.get()), "[trax]\nb = \"2\"\na = \"1\"\n");
}

}  // namespace
