// The overlay's Dear ImGui context and its fonts, made once on the first
// frame and current for the rest of the process. No settings file is read or
// written.
//
//   start_building_overlay_fonts(texts);  // start-up, once the names are known
//   install_input_hook();
//   create_overlay_context();          // then the Win32 and render backends' Init
//   wait_for_overlay_fonts();          // before the first Dear ImGui frame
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
// Where start_building_overlay_fonts ran, the context takes the atlas it
// builds and `texts` is not used.
void create_overlay_context(const std::vector<std::string>& texts = {});

// Reads the font files and rasterises the atlas for `texts` on a thread of
// its own, so that the game's render thread only uploads it. Once; later calls
// do nothing.
void start_building_overlay_fonts(const std::vector<std::string>& texts);

// Returns once the atlas the builder makes is done; at once without one.
// Under dear_imgui_lock: the frames and a device reset wait for it.
void wait_for_overlay_fonts();

// Dear ImGui's Latin ranges and every character of `texts` (UTF-8). The
// ranges stay valid, as the atlas needs them to until it is built, until the
// next call.
const ImWchar* glyph_ranges_in_use(const std::vector<std::string>& texts);

// Queues the fonts that exist into `atlas`, each with `glyph_ranges`, for a
// later build. A file that is there but that FreeType cannot use is skipped as
// if it were missing.
void load_overlay_fonts(ImFontAtlas& atlas, const ImWchar* glyph_ranges);

// Whether the file opens as a font face with a Unicode character map, as the
// atlas builder needs.
bool is_usable_font_file(const char* path);
