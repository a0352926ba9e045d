#include "overlay/overlay_context.h"

#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <imgui_internal.h>

#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace {

constexpr float BASE_FONT_PIXELS = 18.0f;
constexpr float EMOJI_FONT_PIXELS = 12.0f;
constexpr float JAPANESE_FONT_PIXELS = 18.0f;

// Basic Latin and Latin-1, as Dear ImGui's default ranges.
constexpr ImWchar LATIN_GLYPH_RANGES[] = {0x0020, 0x00FF, 0};

ImFontConfig merged_font_config() {
    ImFontConfig config;
    config.MergeMode = true;
    config.OversampleH = 1;
    config.OversampleV = 1;
    return config;
}

// A font that cannot be used would fail the whole atlas, the base font and
// Dear ImGui's own font with it.
bool font_present(const char* path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && is_usable_font_file(path);
}

// Code points beyond Latin-1 that `text` (UTF-8) holds: the Latin ranges are
// in every atlas, and control characters are drawn by none.
template <typename Each>
void for_each_character_beyond_latin(const std::string& text, Each each) {
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        unsigned int code = 0;
        p += ImTextCharFromUtf8(&code, p, end);
        if (code > LATIN_GLYPH_RANGES[1]) {
            each(static_cast<ImWchar>(code));
        }
    }
}

std::unordered_set<ImWchar> characters_of(const std::vector<std::string>& texts) {
    std::unordered_set<ImWchar> characters;
    for (const std::string& text : texts) {
        for_each_character_beyond_latin(text, [&](ImWchar c) { characters.insert(c); });
    }
    return characters;
}

void build_ranges(const std::unordered_set<ImWchar>& characters, ImVector<ImWchar>& ranges) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(LATIN_GLYPH_RANGES);
    for (ImWchar c : characters) {
        builder.AddChar(c);
    }
    ranges.clear();
    builder.BuildRanges(&ranges);
}

// One atlas made off the render thread: the font files read and the glyphs
// rasterised, for the Latin ranges and `characters`.
struct FontBuild {
    ImFontAtlas* atlas = nullptr;
    HANDLE builder = nullptr;  // closed by the render thread once it is done
    std::unordered_set<ImWchar> characters;
    ImVector<ImWchar> ranges;  // the atlas points into it until it is built
    bool base_font = false;    // the base font was there (set by the builder)
};

// From the start-up, before the context exists; the context takes its atlas.
FontBuild first_build;
// Render thread: a larger atlas for letters the one in use lacks; one at a time.
FontBuild rebuild;

// The atlas in use, render thread only.
struct FontsInUse {
    bool base_font = false;  // without it nothing but the built-in font is drawn
    std::unordered_set<ImWchar> drawn;  // characters it was built for
    std::unordered_set<ImWchar> asked;  // and those being built or waiting for a build
};
FontsInUse fonts_in_use;

DWORD WINAPI build_font_atlas(LPVOID argument) {
    FontBuild& build = *static_cast<FontBuild*>(argument);
    build.base_font = load_overlay_fonts(*build.atlas, build.ranges.Data);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Rasterises, and converts to the 32-bit form every backend uploads.
    build.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The font files, megabytes each, are not needed once the atlas exists:
    // the backends take the pixels again after a lost device, and a larger
    // atlas reads the files anew. (ClearInputData would also drop the mouse
    // cursor's shapes, which the shown window draws.)
    for (ImFontConfig& config : build.atlas->ConfigData) {
        if (config.FontDataOwnedByAtlas) {
            IM_FREE(config.FontData);
            config.FontData = nullptr;
            config.FontDataSize = 0;
        }
    }
    return 0;
}

bool start_font_build(FontBuild& build, std::unordered_set<ImWchar> characters) {
    build.characters = std::move(characters);
    build_ranges(build.characters, build.ranges);
    build.atlas = IM_NEW(ImFontAtlas);
    build.builder = CreateThread(nullptr, 0, build_font_atlas, &build, 0, nullptr);
    return build.builder != nullptr;
}

bool font_build_done(const FontBuild& build) {
    return build.builder != nullptr && WaitForSingleObject(build.builder, 0) == WAIT_OBJECT_0;
}

void start_rebuild() {
    if (!start_font_build(rebuild, fonts_in_use.asked)) {
        // No thread for it: the render thread does not build; the letters stay out.
        IM_DELETE(rebuild.atlas);
        rebuild = FontBuild{};
        fonts_in_use.asked = fonts_in_use.drawn;
    }
}

}  // namespace

bool is_usable_font_file(const char* path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return false;
    }
    FT_Face face = nullptr;
    bool usable = FT_New_Face(library, path, 0, &face) == 0;
    if (usable) {
        usable = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return usable;
}

void create_overlay_context(const std::vector<std::string>& texts) {
    IMGUI_CHECKVERSION();
    // Nothing reads a shared atlas before the first frame, which waits for it.
    ImGui::CreateContext(first_build.atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    fonts_in_use = FontsInUse{};
    if (first_build.atlas == nullptr) {
        fonts_in_use.base_font = load_overlay_fonts(*io.Fonts, glyph_ranges_in_use(texts));
        fonts_in_use.drawn = characters_of(texts);
        fonts_in_use.asked = fonts_in_use.drawn;
    }
}

void start_building_overlay_fonts(const std::vector<std::string>& texts) {
    static bool started = false;
    if (std::exchange(started, true)) {
        return;
    }
    if (!start_font_build(first_build, characters_of(texts))) {
        build_font_atlas(&first_build);  // on this thread, still not the render thread
    }
}

bool overlay_fonts_ready() {
    if (first_build.atlas == nullptr) {
        return true;
    }
    if (first_build.builder != nullptr) {
        if (!font_build_done(first_build)) {
            return false;
        }
        CloseHandle(first_build.builder);
    }
    // The context has the atlas; what it was built for is the one in use's.
    fonts_in_use.base_font = first_build.base_font;
    fonts_in_use.drawn = std::move(first_build.characters);
    fonts_in_use.asked = fonts_in_use.drawn;
    first_build = FontBuild{};
    return true;
}

bool overlay_fonts_cover(const std::string& text) {
    bool covered = true;
    bool new_letters = false;
    for_each_character_beyond_latin(text, [&](ImWchar c) {
        covered = covered && fonts_in_use.drawn.count(c) != 0;
        new_letters = fonts_in_use.asked.insert(c).second || new_letters;
    });
    if (!fonts_in_use.base_font) {
        return true;  // the built-in font is all there is
    }
    if (new_letters && rebuild.atlas == nullptr) {
        start_rebuild();
    }
    return covered;
}

bool swap_in_rebuilt_overlay_fonts() {
    if (!font_build_done(rebuild)) {
        return false;
    }
    CloseHandle(rebuild.builder);
    ImGuiIO& io = ImGui::GetIO();
    IM_DELETE(io.Fonts);  // between frames nothing reads it; the next one takes the new
    io.Fonts = rebuild.atlas;
    fonts_in_use.drawn = std::move(rebuild.characters);
    rebuild = FontBuild{};
    if (fonts_in_use.asked.size() != fonts_in_use.drawn.size()) {
        start_rebuild();  // letters that came while this one was built
    }
    return true;
}

const ImWchar* glyph_ranges_in_use(const std::vector<std::string>& texts) {
    static ImVector<ImWchar> ranges;
    build_ranges(characters_of(texts), ranges);
    return ranges.Data;
}

bool load_overlay_fonts(ImFontAtlas& atlas, const ImWchar* glyph_ranges) {
    if (!font_present(BASE_FONT_FILE)) {
        return false;
    }
    atlas.AddFontFromFileTTF(BASE_FONT_FILE, BASE_FONT_PIXELS, nullptr, glyph_ranges);
    if (font_present(EMOJI_FONT_FILE)) {
        const ImFontConfig emoji_config = merged_font_config();
        atlas.AddFontFromFileTTF(EMOJI_FONT_FILE, EMOJI_FONT_PIXELS, &emoji_config, glyph_ranges);
    }
    if (font_present(JAPANESE_FONT_FILE)) {
        const ImFontConfig japanese_config = merged_font_config();
        atlas.AddFontFromFileTTF(JAPANESE_FONT_FILE, JAPANESE_FONT_PIXELS, &japanese_config,
                                 glyph_ranges);
    }
    return true;
}
