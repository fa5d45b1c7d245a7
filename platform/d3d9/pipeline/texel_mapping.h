#pragma once
// Screen-aligned texture copies as row spans. Two triangles that together form an
// axis-aligned screen rectangle, with one rhw and texture coordinates where u follows x alone
// and v follows y alone, read texel column c(x) and texel row r(y) at pixel (x, y). The
// mapping computes c and r once per rectangle, and only where the interpolation the general
// path performs is certain to land in the same texel; the rows can then be copied whole.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d9/api/state_store.h"
#include "platform/d3d9/pipeline/rasterizer.h"

namespace platform::d3d9 {

// How one texture axis is addressed: the level's size, the addressing mode and the filter.
struct TexelAxis {
    int size;
    DWORD address;        // WRAP, CLAMP or BORDER
    bool linear = false;  // LINEAR filtering: two texels weighted, POINT otherwise
};

class IDirect3DTexture9;

// The level a sampler of one level and one filter reads (MAXMIPLEVEL within the chain) and
// how it reads it.
struct TexelLevel {
    const std::uint32_t* texels;
    TexelAxis u, v;        // u.size is also the row length
    std::uint32_t alpha;   // ORed into every texel read: 0xFF000000 for X8R8G8B8
    std::uint32_t border;  // the border colour's bits, read as they are
};

TexelLevel texelLevel(const IDirect3DTexture9& texture,
                      const std::array<DWORD, kSamplerStateLimit>& states);

// Consecutive pixel columns that read consecutive texels (`contiguous`) or texels found one
// by one in the column table.
struct ColumnRun {
    int left, right;  // pixels [left, right)
    bool contiguous;
};

struct TexelMapping {
    PixelRect pixels;          // the covered pixels inside the clip; may be empty
    std::vector<int> columns;  // the texel column of each pixel column from pixels.left; -1: border
    std::vector<int> rows;     // the texel row of each pixel row from pixels.top; -1: border
    std::vector<ColumnRun> runs;
};

// One side of a screen rectangle along an axis: its snapped edges low < high and the texture
// coordinate on each.
struct AxisEdges {
    std::int64_t low, high;
    float atLow, atHigh;
};

// An axis-aligned screen rectangle that two triangles cover once: the covered pixels inside the
// clip (may be empty), the edges with u along x and v along y, and the one rhw of its corners.
struct ScreenRectangle {
    PixelRect pixels;
    AxisEdges u, v;
    float rhw;
};

// Finds the rectangle that `first` and `second` form, drawn with `cull` inside `clip`, whose
// texture coordinates are attributes `uAttribute` and `uAttribute + 1`: false when they form
// none, or with differing rhw or coordinates that do not follow one axis each.
bool findScreenRectangle(const std::array<RasterVertex, 3>& first,
                         const std::array<RasterVertex, 3>& second, int uAttribute, D3DCULL cull,
                         const PixelRect& clip, ScreenRectangle& rectangle);

// Exact texel positions (the coordinate times the size) of the pixels along one axis of a
// rectangle, stepped in double: far closer to the exact values than the general path's
// interpolation, which strays from them by a few units in the last place of the largest
// coordinate's magnitude.
struct AxisPositions {
    double start, perPixel;  // at the first pixel, and the step from pixel to pixel
    double largest;          // the larger magnitude of the coordinates at the edges
    double at(int pixel) const { return start + static_cast<double>(pixel) * perPixel; }
};

// The positions from pixel `first` on; false when they reach beyond the range an int holds.
bool axisPositions(const AxisEdges& edges, int size, int first, AxisPositions& positions);

// The texel index along `axis` for `texel`, or -1 for a BORDER texel.
int addressTexel(int texel, const TexelAxis& axis);

// Maps `rectangle` (as findScreenRectangle found it) to the texels of axes `u` and `v`. False
// when a texel is not certain; its triangles must then be drawn otherwise. A LINEAR axis maps
// only where every pixel samples at a texel's centre.
bool mapRectangle(const ScreenRectangle& rectangle, const TexelAxis& u, const TexelAxis& v,
                  TexelMapping& mapping);

}  // namespace platform::d3d9
