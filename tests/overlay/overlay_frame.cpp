#include "overlay/overlay_frame.h"

#include <algorithm>
#include <map>
#include <utility>

#include "overlay/control_window.h"

namespace test {

namespace {

struct Glyph {
    unsigned int codepoint;
    ImVec2 min;
    ImVec2 max;
};

std::string utf8(unsigned int c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A glyph is a quad whose first corner has the glyph's top left texture
// coordinates and whose third has its bottom right ones.
std::vector<Glyph> screen_glyphs(const std::vector<const ImDrawList*>& lists) {
    std::map<std::pair<float, float>, const ImFontGlyph*> by_corner;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible) {
                by_corner[{glyph.U0, glyph.V0}] = &glyph;
            }
        }
    }
    std::vector<Glyph> glyphs;
    for (const ImDrawList* list : lists) {
        const ImVector<ImDrawVert>& vertices = list->VtxBuffer;
        for (int i = 0; i + 3 < vertices.Size; ++i) {
            const auto found = by_corner.find({vertices[i].uv.x, vertices[i].uv.y});
            if (found == by_corner.end()) {
                continue;
            }
            const ImFontGlyph& glyph = *found->second;
            const ImDrawVert& opposite = vertices[i + 2];
            if (opposite.uv.x != glyph.U1 || opposite.uv.y != glyph.V1) {
                continue;
            }
            glyphs.push_back({glyph.Codepoint, vertices[i].pos, opposite.pos});
            i += 3;
        }
    }
    return glyphs;
}

struct Line {
    std::vector<Glyph> glyphs;
    std::string text;
    std::vector<std::size_t> offsets;  // of each glyph in `text`
};

std::vector<const ImDrawList*> draw_lists(const ImDrawData& frame) {
    return std::vector<const ImDrawList*>(frame.CmdLists.begin(), frame.CmdLists.end());
}

std::vector<Line> glyph_lines(const std::vector<const ImDrawList*>& lists) {
    std::vector<Line> lines;
    std::optional<Glyph> previous;
    for (const Glyph& glyph : screen_glyphs(lists)) {
        // Glyphs of one line share a band of height and run left to right.
        const bool same_line = previous && glyph.min.x >= previous->min.x &&
                               glyph.min.y < previous->max.y && glyph.max.y > previous->min.y;
        if (!same_line) {
            lines.emplace_back();
        }
        Line& line = lines.back();
        line.offsets.push_back(line.text.size());
        line.text += utf8(glyph.codepoint);
        line.glyphs.push_back(glyph);
        previous = glyph;
    }
    return lines;
}

ScreenText span(const Line& line, std::size_t first, std::size_t last) {
    ScreenText out{line.text.substr(line.offsets[first],
                                    (last + 1 < line.offsets.size() ? line.offsets[last + 1]
                                                                     : line.text.size()) -
                                        line.offsets[first]),
                   line.glyphs[first].min, line.glyphs[first].max};
    for (std::size_t i = first; i <= last; ++i) {
        out.min = ImVec2(std::min(out.min.x, line.glyphs[i].min.x),
                         std::min(out.min.y, line.glyphs[i].min.y));
        out.max = ImVec2(std::max(out.max.x, line.glyphs[i].max.x),
                         std::max(out.max.y, line.glyphs[i].max.y));
    }
    return out;
}

std::vector<ScreenText> whole_lines(const std::vector<Line>& lines) {
    std::vector<ScreenText> out;
    for (const Line& line : lines) {
        out.push_back(span(line, 0, line.glyphs.size() - 1));
    }
    return out;
}

}  // namespace

void prepare_frames() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
}

const ImDrawData& run_overlay_frame() {
    ImGui::NewFrame();
    draw_control_window();
    ImGui::EndFrame();
    ImGui::Render();
    return *ImGui::GetDrawData();
}

void click_at(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(at.x, at.y);
    io.AddMouseButtonEvent(0, true);
    run_overlay_frame();
    io.AddMouseButtonEvent(0, false);
    run_overlay_frame();
    run_overlay_frame();
}

std::vector<ScreenText> screen_lines(const ImDrawData& frame) {
    return whole_lines(glyph_lines(draw_lists(frame)));
}

std::vector<ScreenText> screen_lines(const ImDrawList& list) {
    return whole_lines(glyph_lines({&list}));
}

std::string text_inside(const ImDrawList& list, ImVec2 min, ImVec2 max) {
    std::string text;
    for (const Glyph& glyph : screen_glyphs({&list})) {
        if (glyph.min.x >= min.x && glyph.min.y >= min.y && glyph.max.x <= max.x &&
            glyph.max.y <= max.y) {
            text += utf8(glyph.codepoint);
        }
    }
    return text;
}

std::optional<ScreenText> find_on_screen(const ImDrawData& frame, const std::string& text) {
    std::string wanted;
    for (const char c : text) {
        if (c != ' ') {
            wanted += c;
        }
    }
    for (const Line& line : glyph_lines(draw_lists(frame))) {
        const std::size_t at = line.text.find(wanted);
        if (at == std::string::npos) {
            continue;
        }
        std::size_t first = 0;
        while (line.offsets[first] < at) {
            ++first;
        }
        std::size_t last = first;
        while (last + 1 < line.offsets.size() && line.offsets[last + 1] < at + wanted.size()) {
            ++last;
        }
        return span(line, first, last);
    }
    return std::nullopt;
}

}  // namespace test
