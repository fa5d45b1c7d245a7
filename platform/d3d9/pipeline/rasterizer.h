#pragma once
// Triangle rasterisation with the rules of Direct3D 9: pixel centres at integer coordinates,
// the top-left fill rule, positions snapped to 1/256 pixel, attributes interpolated with
// perspective correction (linear in rhw), z linear in screen space. Pixels are produced in 2x2
// quads so that texture level selection can look at neighbouring pixels.
#include <cstdint>
#include <functional>

#include "platform/d3d9/api/d3d9_enums.h"
#include "platform/d3d9/pipeline/shaded_vertex.h"

namespace platform::d3d9 {

// Screen positions beyond this many pixels from the origin are refused.
constexpr float kMaxScreenCoordinate = 32768.0f;

// Where a vertex lies on screen: all that deciding which pixels a triangle covers reads.
struct ScreenPoint {
    float x, y, z, rhw;
};

struct RasterVertex : ScreenPoint {
    float attr[kMaxAttributes];
};

// Positions snap to 1/kSubpixel pixel.
constexpr std::int64_t kSubpixel = 256;

// a / b rounded towards positive infinity, for b > 0: the first pixel at or after a sub-pixel
// position is ceilDiv(position, kSubpixel).
inline std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -(-a / b);
}

struct SubpixelPoint {
    std::int64_t x, y;
};

// A vertex the rasteriser draws: finite, in range, with a positive rhw.
bool rasterizable(const ScreenPoint& v);
// The position of a rasterizable vertex on the sub-pixel grid, rounded to nearest.
SubpixelPoint snapToSubpixels(const ScreenPoint& v);

// Pixels [left, right) x [top, bottom).
struct PixelRect {
    int left, top, right, bottom;
};

struct Quad {
    int x, y;       // the top-left pixel; x and y are even
    unsigned mask;  // bit i set: pixel i is covered; 0 (x, y), 1 (x+1, y), 2 (x, y+1), 3 (x+1, y+1)
    float z[4];
    // Attribute k of pixel p is attr[k][p], so that each attribute's four pixels are one
    // row; also for uncovered pixels (for derivatives).
    alignas(16) float attr[kMaxAttributes][4];
};

class QuadSink {
public:
    virtual ~QuadSink() = default;
    virtual void shadeQuad(const Quad& quad) = 0;
    // Quads [quads, quads + count) of one triangle, in order: what shadeQuad does with each
    // in turn. The walks hand their quads over in such runs.
    virtual void shadeQuads(const Quad* quads, int count) {
        for (int q = 0; q < count; ++q) shadeQuad(quads[q]);
    }
    // Called after the last quad of each triangle that produced quads.
    virtual void endTriangle() {}
    // Runs `rasterize` for one tile with the sink its quads go to (this one, or one that
    // gathers them); called on the tile's thread.
    virtual void drawTile(const std::function<void(QuadSink&)>& rasterize) { rasterize(*this); }
};

// The attributes a draw interpolates: bit k stands for attribute k.
using AttributeMask = std::uint64_t;
static_assert(kMaxAttributes <= 64);

// Attributes [first, end).
constexpr AttributeMask attributeRange(int first, int end) {
    return first >= end ? 0 : ((~AttributeMask{0}) >> (64 - (end - first))) << first;
}

// The attributes a draw interpolates, as the mask and as the list of their numbers, which
// the quad walks visit: made once for a draw rather than for each of its triangles.
struct AttributeList {
    // Not explicit: a mask stands for its list wherever a list is asked for.
    AttributeList(AttributeMask attributes);

    AttributeMask mask;
    int count = 0;
    int used[kMaxAttributes];  // the attribute numbers, ascending
};

// A triangle set up once, whatever the tiles it is drawn in.
struct TriangleSetup {
    // The pixels it may cover, [left, right) x [top, bottom), inside the clip it was set up
    // for: those whose centres lie inside its bounds, but for the right and bottom bounds
    // themselves, which the fill rule never gives a triangle.
    std::int64_t left, top, right, bottom;
    // Edge e (opposite corner e, its value that corner's barycentric weight times the area):
    // its value at pixel (left, top), its change per pixel step right and down, and the least
    // value inside. Edge values are integers far below 2^53 in magnitude, so doubles hold
    // them and every sum of them with the steps exactly: stepping gives the values a per-pixel
    // evaluation would, in any order and from any pixel.
    double start[3], stepX[3], stepY[3], minimum[3];
    double inverseStepX[3];  // 1 / stepX, where stepX is not 0
    double inverseArea;
    // The numbers of the vertices at the corners, in the edges' order.
    std::uint32_t corner[3];
};

// Culls, snaps and sets up the triangle of vertices `corners`, whose positions are
// points[corners[i]]; false when it draws nothing (culled, degenerate, unrasterizable or
// outside `clip`).
bool setUpTriangle(const ScreenPoint* points, const std::uint32_t (&corners)[3], D3DCULL cull,
                   const PixelRect& clip, TriangleSetup& setup);

}  // namespace platform::d3d9
