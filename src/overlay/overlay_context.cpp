#include "overlay/overlay_context.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <system_error>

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
    ImGui::CreateContext(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    load_overlay_fonts(io, glyph_ranges_in_use(texts));
}

const ImWchar* glyph_ranges_in_use(const std::vector<std::string>& texts) {
    static ImVector<ImWchar> ranges;
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(LATIN_GLYPH_RANGES);
    for (const std::string& text : texts) {
        builder.AddText(text.data(), text.data() + text.size());
    }
    ranges.clear();
    builder.BuildRanges(&ranges);
    return ranges.Data;
}

void load_overlay_fonts(ImGuiIO& io, const ImWchar* glyph_ranges) {
    if (!font_present(BASE_FONT_FILE)) {
        return;
    }
    io.Fonts->AddFontFromFileTTF(BASE_FONT_FILE, BASE_FONT_PIXELS, nullptr, glyph_ranges);
    if (font_present(EMOJI_FONT_FILE)) {
        const ImFontConfig emoji_config = merged_font_config();
        io.Fonts->AddFontFromFileTTF(EMOJI_FONT_FILE, EMOJI_FONT_PIXELS, &emoji_config,
                                     glyph_ranges);
    }
    if (font_present(JAPANESE_FONT_FILE)) {
        const ImFontConfig japanese_config = merged_font_config();
        io.Fonts->AddFontFromFileTTF(JAPANESE_FONT_FILE, JAPANESE_FONT_PIXELS, &japanese_config,
                                     glyph_ranges);
    }
}
