// The overlay's Dear ImGui context and its fonts, made once on the first
// frame and current for the rest of the process. No settings file is read or
// written.
//
//   start_building_overlay_fonts(texts);  // start-up, once the names are known
//   install_input_hook();
//   create_overlay_context();          // then the Win32 and render backends' Init
//   if (!overlay_fonts_ready()) ...    // before each frame: no frame until they are
//   if (swap_in_rebuilt_overlay_fonts()) ...   // before each frame: a larger atlas
//   overlay_fonts_cover(name);         // a text to draw, from a track's tags
//
// The fonts are optional files below the game's working directory. The base
// font gets the emoji and Japanese glyphs merged into it; without the base
// font Dear ImGui's built-in font is used and the other two are not tried.
// The atlas holds the Latin letters and the characters of the texts given,
// the names of the player's tracks, not whole alphabets. A text with letters
// the atlas lacks (a name read from a track's tags) has a larger atlas built
// on a thread of its own, which the render thread takes at a frame.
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

// Whether the atlas the builder makes is done (true without one), which the
// context then takes. Never waits: until then no frame is drawn, and the
// game's thread goes on. Under dear_imgui_lock, before each frame.
bool overlay_fonts_ready();

// Whether the atlas in use draws every character of `text` (UTF-8) that the
// fonts may hold. Where it lacks some, a larger atlas with them is built off
// the render thread: false until a frame has swapped it in. True whenever
// the built-in font is all there is. Render thread, with the context made.
bool overlay_fonts_cover(const std::string& text);

// Render thread, between frames: a larger atlas that is done becomes the
// context's, and the old one is freed. True when it did: the render backend
// must then drop its font texture, to make it anew from the new atlas at its
// next frame. Never waits.
bool swap_in_rebuilt_overlay_fonts();

// Dear ImGui's Latin ranges and every character of `texts` (UTF-8). The
// ranges stay valid, as the atlas needs them to until it is built, until the
// next call.
const ImWchar* glyph_ranges_in_use(const std::vector<std::string>& texts);

// Queues the fonts that exist into `atlas`, each with `glyph_ranges`, for a
// later build; true when the base font was there. A file that is there but
// that FreeType cannot use is skipped as if it were missing.
bool load_overlay_fonts(ImFontAtlas& atlas, const ImWchar* glyph_ranges);

// Whether the file opens as a font face with a Unicode character map, as the
// atlas builder needs.
bool is_usable_font_file(const char* path);
