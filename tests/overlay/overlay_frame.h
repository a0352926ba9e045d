// Overlay frames in a test program: Dear ImGui frames run as the render hook
// runs them, without a render backend, with the mouse driven by hand, and the
// text of a frame read back from its draw data, glyph by glyph, as a player
// would read it on screen.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

namespace test {

// Settles what a render backend would: display size, frame time, the atlas.
void prepare_frames();

// NewFrame, draw_control_window, EndFrame, Render.
const ImDrawData& run_overlay_frame();

// A press and a release of the left button at `at`, each in a frame of its
// own, then one more frame for what the click opened to appear.
void click_at(ImVec2 at);

struct ScreenText {
    std::string text;  // without blanks: they are drawn as nothing
    ImVec2 min;
    ImVec2 max;
    ImVec2 center() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// The text in drawing order, one entry per run of glyphs on one line, of a
// whole frame or of one window's draw list. Characters are UTF-8.
std::vector<ScreenText> screen_lines(const ImDrawData& frame);
std::vector<ScreenText> screen_lines(const ImDrawList& list);

// The characters of one window's draw list inside the rectangle from `min`
// to `max`, in drawing
// order, glyph by glyph (blanks are drawn as nothing).
std::string text_inside(const ImDrawList& list, ImVec2 min, ImVec2 max);

// The first place where `text` (blanks ignored) is drawn, also inside a line.
std::optional<ScreenText> find_on_screen(const ImDrawData& frame, const std::string& text);

}  // namespace test
