// What the renderers of Direct3D 8 and 7 (overlay/back_end_d3d8.cpp,
// back_end_d3d7.cpp) share. Neither API has a scissor test, so Dear ImGui's
// clip rectangles are applied here, on the CPU: its draw data becomes lists
// of pre-transformed triangles cut to their rectangles, ready for
// DrawPrimitive with SCREEN_VERTEX_FORMAT. And its font atlas becomes the
// pixels of a texture format those APIs have.
//
//   ScreenTriangles triangles;
//   make_screen_triangles(draw_data, triangles);
//   for (const TriangleBatch& batch : triangles.batches) {
//       device->SetTexture(0, static_cast<...>(batch.texture));
//       device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, batch.count / 3,
//                               &triangles.vertices[batch.first], sizeof(ScreenVertex));
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <imgui.h>

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, the same in both APIs.
constexpr std::uint32_t SCREEN_VERTEX_FORMAT = 0x004 | 0x040 | 0x100;

struct ScreenVertex {
    float x, y, z, rhw;  // screen position, pixel centres on whole coordinates
    std::uint32_t colour;  // ARGB
    float u, v;
};

// Triangles [first, first + count) of the vertex list, drawn with `texture`
// (Dear ImGui's texture ID).
struct TriangleBatch {
    void* texture;
    std::size_t first;
    std::size_t count;
};

// At most this many vertices per batch: the least that these APIs draw in
// one call (D3DMAXNUMVERTICES), in whole triangles.
constexpr std::size_t MAX_BATCH_VERTICES = 65535 / 3 * 3;

struct ScreenTriangles {
    std::vector<ScreenVertex> vertices;
    std::vector<TriangleBatch> batches;
};

// Fills `out` (its storage kept from frame to frame) with the draw data's
// triangles in the order drawn, each cut to its command's clip rectangle
// within the display; callbacks are left out.
void make_screen_triangles(const ImDrawData* data, ScreenTriangles& out);

enum class AtlasFormat {
    argb8888,  // D3DFMT_A8R8G8B8, DirectDraw's 32-bit format with alpha
    argb4444,  // D3DFMT_A4R4G4B4, which every card of their time can sample
};

// The atlas's RGBA pixels (Dear ImGui's GetTexDataAsRGBA32) written as
// `format` into rows `pitch` bytes apart.
void write_atlas_pixels(const unsigned char* rgba, int width, int height, AtlasFormat format,
                        void* out, int pitch);
