#include <gtest/gtest.h>
#include <imgui.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "overlay/overlay_context.h"
#include "player/audio_test_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Fonts of the machine's font packages, copied under the names the overlay
// looks for.
const fs::path LATIN_FONT = ZYN_TEST_LATIN_FONT;
const fs::path JAPANESE_FONT = ZYN_TEST_JAPANESE_FONT;
const fs::path EMOJI_FONT = ZYN_TEST_EMOJI_FONT;

enum class FontFile { Missing, Real, Empty, NotAFont, Folder };

void place(const fs::path& game_folder, const char* name, FontFile kind,
           const fs::path& real_font = LATIN_FONT) {
    const fs::path file = game_folder / name;
    fs::create_directories(file.parent_path());
    switch (kind) {
    case FontFile::Missing:
        break;
    case FontFile::Real:
        fs::copy_file(real_font, file);
        break;
    case FontFile::Empty:
        test::write_file(file, "");
        break;
    case FontFile::NotAFont:
        test::write_file(file, std::string("OTTO") + std::string(4096, '\x7f'));
        break;
    case FontFile::Folder:
        fs::create_directories(file);
        break;
    }
}

struct QueuedFont {
    std::string file;
    float pixels;
    bool merged;
    bool operator==(const QueuedFont&) const = default;
};

std::ostream& operator<<(std::ostream& out, const QueuedFont& font) {
    return out << font.file << " " << font.pixels << (font.merged ? " merged" : "");
}

std::vector<QueuedFont> queued_fonts() {
    std::vector<QueuedFont> fonts;
    for (const ImFontConfig& config : ImGui::GetIO().Fonts->ConfigData) {
        // Dear ImGui names a font "<file name>, <size>px".
        const std::string name = config.Name;
        fonts.push_back({name.substr(0, name.find(',')), config.SizePixels, config.MergeMode});
    }
    return fonts;
}

// What the overlay makes of the working directory it finds.
struct OverlayContextTest : ::testing::Test {
    test::TempFolder game_folder;
    test::CurrentDirectory in_game_folder{game_folder.path};

    void TearDown() override {
        if (ImGui::GetCurrentContext() != nullptr) {
            ImGui::DestroyContext();
        }
    }
};

TEST_F(OverlayContextTest, WithoutFontsTheBuiltInFontIsUsedAndNoSettingsFileIsKept) {
    create_overlay_context();
    ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.IniFilename, nullptr);
    EXPECT_TRUE(io.Fonts->ConfigData.empty());
    ASSERT_TRUE(io.Fonts->Build());
    ASSERT_EQ(io.Fonts->Fonts.Size, 1);
    EXPECT_STREQ(io.Fonts->Fonts[0]->GetDebugName(), "ProggyClean.ttf, 13px");
}

TEST_F(OverlayContextTest, TheFontsThatAreThereAreMergedIntoTheBaseFont) {
    const QueuedFont base{"NotoSans-Regular.ttf", 18, false};
    const QueuedFont emoji{"NotoEmoji-Regular.ttf", 12, true};
    const QueuedFont japanese{"NotoSansJP-Regular.ttf", 18, true};
    using enum FontFile;
    struct Case {
        const char* what;
        FontFile base, emoji, japanese;
        std::vector<QueuedFont> queued;
    };
    const Case cases[] = {
        {"all three", Real, Real, Real, {base, emoji, japanese}},
        {"base alone", Real, Missing, Missing, {base}},
        {"no emoji", Real, Missing, Real, {base, japanese}},
        {"no Japanese", Real, Real, Missing, {base, emoji}},
        {"no base", Missing, Real, Real, {}},
        {"base not a font", NotAFont, Real, Real, {}},
        {"base empty", Empty, Real, Real, {}},
        {"base a folder", Folder, Real, Real, {}},
        {"emoji empty", Real, Empty, Real, {base, japanese}},
        {"Japanese not a font", Real, Real, NotAFont, {base, emoji}},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        test::CurrentDirectory in_folder(folder.path);
        place(folder.path, BASE_FONT_FILE, c.base);
        place(folder.path, EMOJI_FONT_FILE, c.emoji);
        place(folder.path, JAPANESE_FONT_FILE, c.japanese);

        create_overlay_context();
        EXPECT_EQ(queued_fonts(), c.queued) << c.what;
        // One font whatever was found: the atlas builds.
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        EXPECT_TRUE(atlas.Build()) << c.what;
        EXPECT_EQ(atlas.Fonts.Size, 1) << c.what;
        EXPECT_EQ(atlas.Fonts[0]->FontSize, c.queued.empty() ? 13.0f : 18.0f) << c.what;
        ImGui::DestroyContext();
    }
}

TEST_F(OverlayContextTest, LatinKanaKanjiAndEmojiOfTheNamesComeFromOneFontOf18Pixels) {
    place(game_folder.path, BASE_FONT_FILE, FontFile::Real, LATIN_FONT);
    place(game_folder.path, EMOJI_FONT_FILE, FontFile::Real, EMOJI_FONT);
    place(game_folder.path, JAPANESE_FONT_FILE, FontFile::Real, JAPANESE_FONT);
    // Names with hiragana a, katakana a, kanji kan; a headphone and an
    // optical disc.
    create_overlay_context({"\xE3\x81\x82 - \xE3\x82\xA2", "\xE6\xBC\xA2 \xF0\x9F\x8E\xA7",
                            "\xF0\x9F\x92\xBF"});
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_TRUE(atlas.Build());
    ASSERT_EQ(atlas.Fonts.Size, 1);
    const ImFont& font = *atlas.Fonts[0];
    EXPECT_EQ(font.FontSize, 18.0f);
    struct Character {
        const char* what;
        ImWchar code;
    };
    for (const Character c : {Character{"Latin A", 'A'}, Character{"e acute", 0xE9},
                              Character{"hiragana a", 0x3042}, Character{"katakana a", 0x30A2},
                              Character{"kanji kan", 0x6F22}, Character{"headphone", 0x1F3A7},
                              Character{"optical disc", 0x1F4BF}}) {
        const ImFontGlyph* glyph = font.FindGlyphNoFallback(c.code);
        ASSERT_NE(glyph, nullptr) << c.what;
        EXPECT_TRUE(glyph->Visible) << c.what;
    }
    // The fonts hold these too, but no name has them.
    for (const Character c : {Character{"hiragana i", 0x3044}, Character{"kanji ji", 0x5B57},
                              Character{"musical note", 0x1F3B5}}) {
        EXPECT_EQ(font.FindGlyphNoFallback(c.code), nullptr) << c.what;
    }
}

// The start-up reads and rasterises the fonts; the render thread's first
// frame only waits for the atlas, already built, and uploads it.
TEST_F(OverlayContextTest, TheAtlasOfTheNamesIsBuiltOffTheRenderThread) {
    place(game_folder.path, BASE_FONT_FILE, FontFile::Real, LATIN_FONT);
    place(game_folder.path, JAPANESE_FONT_FILE, FontFile::Real, JAPANESE_FONT);
    start_building_overlay_fonts({"\xE3\x81\x82 - \xE3\x82\xA2"});  // hiragana a, katakana a
    create_overlay_context({"\xE6\xBC\xA2"});  // kanji kan: the builder's names count
    ASSERT_TRUE(test::wait_until(overlay_fonts_ready, 120000));
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_TRUE(atlas.IsBuilt());
    ASSERT_NE(atlas.TexPixelsRGBA32, nullptr);
    ASSERT_EQ(atlas.Fonts.Size, 1);
    const ImFont& font = *atlas.Fonts[0];
    EXPECT_EQ(font.FontSize, 18.0f);
    EXPECT_NE(font.FindGlyphNoFallback(0x3042), nullptr);
    EXPECT_NE(font.FindGlyphNoFallback(0x30A2), nullptr);
    EXPECT_EQ(font.FindGlyphNoFallback(0x6F22), nullptr);
    // The font files are let go; what the shown window draws stays.
    for (const ImFontConfig& config : atlas.ConfigData) {
        EXPECT_EQ(config.FontData, nullptr);
    }
    ImVec2 offset, size, border_uv[2], fill_uv[2];
    EXPECT_TRUE(
        atlas.GetMouseCursorTexData(ImGuiMouseCursor_Arrow, &offset, &size, border_uv, fill_uv));
}

// A frame's check before it begins, frame after frame, until the larger atlas
// is taken (bounded against a hang only: the build reads megabytes of fonts).
bool swapped_in_when_done() {
    const ULONGLONG give_up = GetTickCount64() + 120000;
    while (!swap_in_rebuilt_overlay_fonts()) {
        if (GetTickCount64() > give_up) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

// A name read from a track's tags brings letters that no file name has: the
// render thread asks for them, goes on with the atlas it has, and takes the
// larger atlas at a frame once a thread of its own has built it. Letters
// asked for while that runs come with the next one.
TEST_F(OverlayContextTest, LettersOfANewNameComeWithAnAtlasBuiltAside) {
    place(game_folder.path, BASE_FONT_FILE, FontFile::Real, LATIN_FONT);
    place(game_folder.path, JAPANESE_FONT_FILE, FontFile::Real, JAPANESE_FONT);
    create_overlay_context({"\xE3\x81\x82"});  // hiragana a, in a file name
    ImGuiIO& io = ImGui::GetIO();
    ASSERT_TRUE(io.Fonts->Build());
    ImFontAtlas* first = io.Fonts;

    EXPECT_TRUE(overlay_fonts_cover("Band - Caf\xC3\xA9 \xE3\x81\x82"));
    EXPECT_FALSE(swap_in_rebuilt_overlay_fonts());  // nothing asked for
    EXPECT_FALSE(overlay_fonts_cover("\xE6\xBC\xA2 - \xE3\x81\x82"));  // kanji kan
    EXPECT_EQ(io.Fonts, first);  // until a frame takes the new one
    EXPECT_FALSE(overlay_fonts_cover("\xE5\xAD\x97"));  // kanji ji, while that is built
    ASSERT_TRUE(swapped_in_when_done());
    EXPECT_NE(io.Fonts, first);
    EXPECT_TRUE(overlay_fonts_cover("\xE6\xBC\xA2"));
    if (!overlay_fonts_cover("\xE5\xAD\x97")) {
        ASSERT_TRUE(swapped_in_when_done());
    }
    EXPECT_TRUE(overlay_fonts_cover("\xE6\xBC\xA2\xE5\xAD\x97 \xE3\x81\x82"));
    EXPECT_FALSE(swap_in_rebuilt_overlay_fonts());

    const ImFontAtlas& atlas = *io.Fonts;
    ASSERT_TRUE(atlas.IsBuilt());
    ASSERT_EQ(atlas.Fonts.Size, 1);
    for (const ImWchar c : {ImWchar('A'), ImWchar(0xE9), ImWchar(0x3042), ImWchar(0x6F22),
                            ImWchar(0x5B57)}) {
        EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    }
    EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(0x3044), nullptr);  // never asked for
}

// With the built-in font alone no atlas could draw more: nothing is built.
TEST_F(OverlayContextTest, WithoutTheBaseFontNoAtlasIsBuiltForNewLetters) {
    place(game_folder.path, JAPANESE_FONT_FILE, FontFile::Real, JAPANESE_FONT);
    create_overlay_context({"a"});
    ImFontAtlas* first = ImGui::GetIO().Fonts;
    EXPECT_TRUE(overlay_fonts_cover("\xE6\xBC\xA2"));
    EXPECT_FALSE(swap_in_rebuilt_overlay_fonts());
    EXPECT_EQ(ImGui::GetIO().Fonts, first);
}

}  // namespace
