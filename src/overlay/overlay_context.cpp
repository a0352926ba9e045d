#include "overlay/overlay_context.h"

#include <windows.h>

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

// The atlas made off the render thread, and the thread that makes it.
struct FontBuild {
    ImFontAtlas* atlas = nullptr;
    HANDLE builder = nullptr;  // closed by the render thread's wait
    std::vector<std::string> texts;
};
FontBuild font_build;

DWORD WINAPI build_font_atlas(LPVOID) {
    load_overlay_fonts(*font_build.atlas, glyph_ranges_in_use(font_build.texts));
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Rasterises, and converts to the 32-bit form every backend uploads.
    font_build.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The font files, megabytes each, are not needed once the atlas exists:
    // the backends take the pixels again after a lost device, never rebuild.
    // (ClearInputData would also drop the mouse cursor's shapes, which the
    // shown window draws.)
    for (ImFontConfig& config : font_build.atlas->ConfigData) {
        if (config.FontDataOwnedByAtlas) {
            IM_FREE(config.FontData);
            config.FontData = nullptr;
            config.FontDataSize = 0;
        }
    }
    return 0;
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
    ImGui::CreateContext(font_build.atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    if (font_build.atlas == nullptr) {
        load_overlay_fonts(*io.Fonts, glyph_ranges_in_use(texts));
    }
}

void start_building_overlay_fonts(const std::vector<std::string>& texts) {
    if (font_build.atlas != nullptr) {
        return;
    }
    font_build.texts = texts;
    font_build.atlas = IM_NEW(ImFontAtlas);
    font_build.builder = CreateThread(nullptr, 0, build_font_atlas, nullptr, 0, nullptr);
    if (font_build.builder == nullptr) {
        build_font_atlas(nullptr);  // on this thread, still not the render thread
    }
}

void wait_for_overlay_fonts() {
    if (font_build.builder != nullptr) {
        WaitForSingleObject(font_build.builder, INFINITE);
        CloseHandle(font_build.builder);
        font_build.builder = nullptr;
    }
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

void load_overlay_fonts(ImFontAtlas& atlas, const ImWchar* glyph_ranges) {
    if (!font_present(BASE_FONT_FILE)) {
        return;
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
}
