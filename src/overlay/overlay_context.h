// The overlay's Dear ImGui context and its fonts, made once on the first
// frame and current for the rest of the process. No settings file is read or
// written.
//
//   install_input_hook();
//   create_overlay_context();          // then the Win32 and render backends' Init
//
// The fonts are optional files below the game's working directory. The base
// font gets the emoji and Japanese glyphs merged into it; without the base
// font Dear ImGui's built-in font is used and the other two are not tried.
// The atlas holds the Latin letters and the characters of the texts given,
// the names of the player's tracks, not whole alphabets.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

inline constexpr const char* BASE_FONT_FILE = "zyn/fonts/NotoSans-Regular.ttf";
inline constexpr const char* EMOJI_FONT_FILE = "zyn/fonts/NotoEmoji-Regular.ttf";
inline constexpr const char* JAPANESE_FONT_FILE = "zyn/fonts/NotoSansJP-Regular.ttf";

// `texts`: UTF-8, the texts the overlay will show beside its own captions.
void create_overlay_context(const std::vector<std::string>& texts = {});

// Dear ImGui's Latin ranges and every character of `texts` (UTF-8). The
// ranges stay valid, as the atlas needs them to until it is built, until the
// next call.
const ImWchar* glyph_ranges_in_use(const std::vector<std::string>& texts);

// Queues the fonts that exist into io.Fonts, each with `glyph_ranges`; the
// render backend builds the atlas on its first frame. A file that is there
// but that FreeType cannot use is skipped as if it were missing.
void load_overlay_fonts(ImGuiIO& io, const ImWchar* glyph_ranges);

// Whether the file opens as a font face with a Unicode character map, as the
// atlas builder needs.
bool is_usable_font_file(const char* path);
