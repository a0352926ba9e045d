// The draw data of Direct3D 8 and 7, which have no scissor test: triangles
// cut to their clip rectangles on the CPU, batched by texture, and the font
// atlas in those APIs' texture formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "overlay/screen_triangles.h"

namespace {

void* const FONT = reinterpret_cast<void*>(0x1000);
void* const OTHER = reinterpret_cast<void*>(0x2000);

// A draw list of its own, with commands of triangles given by their corners.
struct Frame {
    ImDrawList list{nullptr};
    ImDrawData data;

    explicit Frame(ImVec2 display = {100, 100}, ImVec2 origin = {0, 0}) {
        data.DisplayPos = origin;
        data.DisplaySize = display;
        data.CmdLists.push_back(&list);
        data.CmdListsCount = 1;
    }

    // Each vertex's colour is red, with green as x; its UVs are
    // its position over 100, so that both can be checked anywhere.
    void add(std::vector<ImVec2> corners, ImVec4 clip, void* texture = FONT,
             unsigned vertex_offset = 0) {
        ImDrawCmd command;
        command.ClipRect = clip;
        command.TextureId = texture;
        command.VtxOffset = vertex_offset;
        command.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
        command.ElemCount = static_cast<unsigned>(corners.size());
        for (int i = 0; i < static_cast<int>(vertex_offset); ++i) {
            list.VtxBuffer.push_back(ImDrawVert{});  // another command's, say
        }
        for (const ImVec2& corner : corners) {
            list.IdxBuffer.push_back(
                static_cast<ImDrawIdx>(list.VtxBuffer.Size - static_cast<int>(vertex_offset)));
            const auto green = static_cast<ImU32>(corner.x);
            list.VtxBuffer.push_back(
                ImDrawVert{corner, {corner.x / 100, corner.y / 100}, IM_COL32(255, green, 0, 128)});
        }
        list.CmdBuffer.push_back(command);
    }
};

// The area covered by a list of triangles.
float area(const std::vector<ScreenVertex>& vertices) {
    float total = 0;
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const ScreenVertex &a = vertices[i], &b = vertices[i + 1], &c = vertices[i + 2];
        total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return total;
}

TEST(ScreenTriangles, TrianglesAreCutToTheirClipRectangle) {
    const ImVec4 clip{10, 10, 50, 50};
    struct Case {
        const char* what;
        std::vector<ImVec2> corners;
        ImVec4 clip;
        float area;  // of what is left, in Dear ImGui's pixels
    } cases[] = {
        {"inside", {{20, 20}, {40, 20}, {20, 40}}, clip, 200},
        {"outside", {{60, 60}, {90, 60}, {60, 90}}, clip, 0},
        {"touching the edge from outside", {{50, 20}, {70, 20}, {50, 40}}, clip, 0},
        // Right triangles whose long side cuts the rectangle in two along
        // its diagonal, or just touches its far corner.
        {"across it", {{0, 0}, {60, 0}, {0, 60}}, clip, 800},
        {"over a corner", {{30, 30}, {70, 30}, {30, 70}}, clip, 400},
        // A triangle around the whole rectangle leaves all of it.
        {"around it", {{0, 0}, {200, 0}, {0, 200}}, clip, 1600},
        {"cut by the display", {{80, 80}, {140, 80}, {80, 140}}, {0, 0, 1000, 1000}, 400},
    };
    for (const Case& c : cases) {
        Frame frame;
        frame.add(c.corners, c.clip);
        ScreenTriangles out;
        make_screen_triangles(&frame.data, out);
        EXPECT_NEAR(area(out.vertices), c.area, 0.01f) << c.what;
        EXPECT_EQ(out.vertices.size() % 3, 0u) << c.what;
        const ImVec4 kept{std::max(c.clip.x, 0.0f), std::max(c.clip.y, 0.0f),
                          std::min(c.clip.z, 100.0f), std::min(c.clip.w, 100.0f)};
        for (const ScreenVertex& v : out.vertices) {
            // Half a pixel up and left of Dear ImGui's; what the corners
            // carry is interpolated where an edge is cut.
            const float x = v.x + 0.5f;
            const float y = v.y + 0.5f;
            EXPECT_TRUE(x >= kept.x - 0.001f && x <= kept.z + 0.001f && y >= kept.y - 0.001f &&
                        y <= kept.w + 0.001f)
                << c.what << ": " << x << "," << y;
            EXPECT_NEAR(v.u, x / 100, 0.0001f) << c.what;
            EXPECT_NEAR(v.v, y / 100, 0.0001f) << c.what;
            EXPECT_EQ(v.colour & 0xFFFF00FF, 0x80FF0000u) << c.what << ": ARGB";
            EXPECT_NEAR(static_cast<float>((v.colour >> 8) & 0xFF), x, 1.0f) << c.what;
            EXPECT_EQ(v.z, 0.0f);
            EXPECT_EQ(v.rhw, 1.0f);
        }
    }
}

TEST(ScreenTriangles, PositionsAreTakenFromTheDisplaysOrigin) {
    Frame frame({100, 100}, {1000, 500});
    frame.add({{1020, 520}, {1040, 520}, {1020, 540}}, {1010, 510, 1050, 550});
    ScreenTriangles out;
    make_screen_triangles(&frame.data, out);
    ASSERT_EQ(out.vertices.size(), 3u);
    EXPECT_EQ(out.vertices[0].x, 19.5f);
    EXPECT_EQ(out.vertices[0].y, 19.5f);
}

TEST(ScreenTriangles, CommandsOfOneTextureShareABatchAndCallbacksAreLeftOut) {
    Frame frame;
    const ImVec4 everywhere{0, 0, 100, 100};
    frame.add({{0, 0}, {10, 0}, {0, 10}}, everywhere);
    frame.add({{20, 0}, {30, 0}, {20, 10}}, {0, 0, 50, 50}, FONT, 2);
    ImDrawCmd callback;
    callback.UserCallback = [](const ImDrawList*, const ImDrawCmd*) {};
    frame.list.CmdBuffer.push_back(callback);
    frame.add({{40, 0}, {50, 0}, {40, 10}}, everywhere, OTHER);
    frame.add({{60, 0}, {70, 0}, {60, 10}, {60, 20}, {70, 20}, {60, 30}}, everywhere, OTHER);
    ScreenTriangles out;
    make_screen_triangles(&frame.data, out);
    ASSERT_EQ(out.batches.size(), 2u);
    EXPECT_EQ(out.batches[0].texture, FONT);
    EXPECT_EQ(out.batches[0].first, 0u);
    EXPECT_EQ(out.batches[0].count, 6u);
    EXPECT_EQ(out.vertices[3].x, 19.5f) << "the second command's vertex offset";
    EXPECT_EQ(out.batches[1].texture, OTHER);
    EXPECT_EQ(out.batches[1].first, 6u);
    EXPECT_EQ(out.batches[1].count, 9u);
}

TEST(ScreenTriangles, BatchesStayWithinWhatOneDrawCallTakes) {
    Frame frame;
    std::vector<ImVec2> corners;
    for (int i = 0; i < 30000; ++i) {
        corners.insert(corners.end(), {{1, 1}, {5, 1}, {1, 5}});
    }
    frame.add(corners, {0, 0, 100, 100});
    ScreenTriangles out;
    make_screen_triangles(&frame.data, out);
    std::size_t total = 0;
    for (const TriangleBatch& batch : out.batches) {
        EXPECT_LE(batch.count, MAX_BATCH_VERTICES);
        EXPECT_EQ(batch.count % 3, 0u);
        EXPECT_EQ(batch.first, total);
        total += batch.count;
    }
    EXPECT_EQ(out.batches.size(), 2u);
    EXPECT_EQ(total, 90000u);
}

TEST(ScreenTriangles, TheAtlasIsWrittenInEachFormatIntoItsRows) {
    struct Case {
        AtlasFormat format;
        int pitch;
        std::vector<unsigned char> expected;  // one row of 2 pixels, then the padding
    } cases[] = {
        {AtlasFormat::argb8888, 12, {0x56, 0x34, 0x12, 0x78, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0}},
        {AtlasFormat::argb4444, 6, {0x35, 0x71, 0xFF, 0x0F, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out(c.pitch * 2, 0);
        const unsigned char two_rows[] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0x00,
                                          0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0x00};
        write_atlas_pixels(two_rows, 2, 2, c.format, out.data(), c.pitch);
        std::vector<unsigned char> expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << static_cast<int>(c.format);
    }
}

}  // namespace
