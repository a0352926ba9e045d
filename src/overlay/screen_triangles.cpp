#include "overlay/screen_triangles.h"

#include <algorithm>

namespace {

struct Rect {
    float left, top, right, bottom;
};

// A corner of a triangle being cut: what is interpolated along its edges.
struct Corner {
    float x, y, u, v;
    float colour[4];  // A, R, G, B
};

Corner corner_of(const ImDrawVert& vertex, ImVec2 origin) {
    const ImU32 c = vertex.col;  // Dear ImGui's: R in the low byte
    return {vertex.pos.x - origin.x,
            vertex.pos.y - origin.y,
            vertex.uv.x,
            vertex.uv.y,
            {static_cast<float>(c >> 24), static_cast<float>(c & 0xFF),
             static_cast<float>((c >> 8) & 0xFF), static_cast<float>((c >> 16) & 0xFF)}};
}

// A pixel's centre lies on whole coordinates in these APIs: half a pixel up
// and left of Dear ImGui's.
ScreenVertex screen_vertex(const Corner& corner) {
    std::uint32_t colour = 0;
    for (float channel : corner.colour) {
        colour = colour << 8 | static_cast<std::uint32_t>(std::clamp(channel + 0.5f, 0.0f, 255.0f));
    }
    return {corner.x - 0.5f, corner.y - 0.5f, 0.0f, 1.0f, colour, corner.u, corner.v};
}

Corner between(const Corner& a, const Corner& b, float t) {
    Corner c{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t,
             a.v + (b.v - a.v) * t, {}};
    for (int i = 0; i < 4; ++i) {
        c.colour[i] = a.colour[i] + (b.colour[i] - a.colour[i]) * t;
    }
    return c;
}

// One pass of Sutherland and Hodgman's clipping: keeps the part of the
// polygon where `distance` (of a corner to the edge) is not negative.
template <typename Distance>
int cut(const Corner* in, int count, Corner* out, Distance distance) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const Corner& previous = in[(i + count - 1) % count];
        const Corner& current = in[i];
        const float d0 = distance(previous);
        const float d1 = distance(current);
        if ((d0 < 0.0f) != (d1 < 0.0f)) {
            out[kept++] = between(previous, current, d0 / (d0 - d1));
        }
        if (d1 >= 0.0f) {
            out[kept++] = current;
        }
    }
    return kept;
}

void add_triangle(const Corner& a, const Corner& b, const Corner& c, const Rect& clip,
                  std::vector<ScreenVertex>& vertices) {
    const float left = std::min({a.x, b.x, c.x});
    const float right = std::max({a.x, b.x, c.x});
    const float top = std::min({a.y, b.y, c.y});
    const float bottom = std::max({a.y, b.y, c.y});
    if (right <= clip.left || left >= clip.right || bottom <= clip.top || top >= clip.bottom) {
        return;
    }
    if (left >= clip.left && right <= clip.right && top >= clip.top && bottom <= clip.bottom) {
        vertices.push_back(screen_vertex(a));
        vertices.push_back(screen_vertex(b));
        vertices.push_back(screen_vertex(c));
        return;
    }
    // Each cut adds a corner at most: 3 become 7.
    Corner polygon[8] = {a, b, c};
    Corner cut_once[8];
    int count = cut(polygon, 3, cut_once, [&](const Corner& p) { return p.x - clip.left; });
    count = cut(cut_once, count, polygon, [&](const Corner& p) { return clip.right - p.x; });
    count = cut(polygon, count, cut_once, [&](const Corner& p) { return p.y - clip.top; });
    count = cut(cut_once, count, polygon, [&](const Corner& p) { return clip.bottom - p.y; });
    for (int i = 1; i + 1 < count; ++i) {
        vertices.push_back(screen_vertex(polygon[0]));
        vertices.push_back(screen_vertex(polygon[i]));
        vertices.push_back(screen_vertex(polygon[i + 1]));
    }
}

// A triangle cut to its rectangle gives 5 at most.
constexpr std::size_t MOST_VERTICES_PER_TRIANGLE = 15;

// Before a triangle of `texture`: the last batch goes on, or a new one
// starts where the texture changes or the last one is full.
void begin_triangle(void* texture, ScreenTriangles& out) {
    const std::size_t end = out.vertices.size();
    if (!out.batches.empty()) {
        TriangleBatch& last = out.batches.back();
        last.count = end - last.first;
        if (last.count == 0) {
            last = {texture, end, 0};
            return;
        }
        if (last.texture == texture &&
            last.count + MOST_VERTICES_PER_TRIANGLE <= MAX_BATCH_VERTICES) {
            return;
        }
    }
    out.batches.push_back({texture, end, 0});
}

void finish_batches(ScreenTriangles& out) {
    if (!out.batches.empty()) {
        TriangleBatch& last = out.batches.back();
        last.count = out.vertices.size() - last.first;
        if (last.count == 0) {
            out.batches.pop_back();
        }
    }
}

}  // namespace

void make_screen_triangles(const ImDrawData* data, ScreenTriangles& out) {
    out.vertices.clear();
    out.batches.clear();
    const ImVec2 origin = data->DisplayPos;
    for (const ImDrawList* list : data->CmdLists) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback) {
                continue;  // the overlay adds none
            }
            const Rect clip{std::max(command.ClipRect.x - origin.x, 0.0f),
                            std::max(command.ClipRect.y - origin.y, 0.0f),
                            std::min(command.ClipRect.z - origin.x, data->DisplaySize.x),
                            std::min(command.ClipRect.w - origin.y, data->DisplaySize.y)};
            if (clip.right <= clip.left || clip.bottom <= clip.top) {
                continue;
            }
            const ImDrawIdx* index = list->IdxBuffer.Data + command.IdxOffset;
            const ImDrawVert* vertices = list->VtxBuffer.Data + command.VtxOffset;
            for (unsigned i = 0; i + 2 < command.ElemCount; i += 3) {
                begin_triangle(command.GetTexID(), out);
                add_triangle(corner_of(vertices[index[i]], origin),
                             corner_of(vertices[index[i + 1]], origin),
                             corner_of(vertices[index[i + 2]], origin), clip, out.vertices);
            }
        }
    }
    finish_batches(out);
}

void write_atlas_pixels(const unsigned char* rgba, int width, int height, AtlasFormat format,
                        void* out, int pitch) {
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = rgba + static_cast<std::size_t>(y) * width * 4;
        unsigned char* row = static_cast<unsigned char*>(out) + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned r = in[0], g = in[1], b = in[2], a = in[3];
            if (format == AtlasFormat::argb8888) {
                const std::uint32_t pixel = a << 24 | r << 16 | g << 8 | b;
                std::copy_n(reinterpret_cast<const unsigned char*>(&pixel), 4, row + x * 4);
            } else {
                const std::uint16_t pixel = static_cast<std::uint16_t>(
                    (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
                std::copy_n(reinterpret_cast<const unsigned char*>(&pixel), 2, row + x * 2);
            }
        }
    }
}
