#pragma once
// What walking a set-up triangle's quads inside a clip shares between the SSE2 walk
// (rasterizer.cpp, one quad a step) and the AVX2 walk (rasterizer_avx2.cpp, two quads a step).
// Both evaluate the same expressions in the same precision, so they hand the sink the same
// quads with the same bits.
#include <cmath>
#include <cstdint>

#include "platform/d3d9/pipeline/rasterizer.h"

namespace platform::d3d9 {

// The quads of a triangle one walk visits: rows [top, bottom) and columns [left, right),
// left and top even, and each edge's value at pixel (left, top).
struct WalkArea {
    std::int64_t left, top, right, bottom;
    double start[3];
};

// The part of the triangle inside `clip`; false when that is empty. Internal linkage, so that
// the AVX2 walk's copy never stands in for the SSE2 walk's.
static inline bool walkArea(const TriangleSetup& s, const PixelRect& clip, WalkArea& area) {
    area.left = (s.left > clip.left ? s.left : clip.left) & ~std::int64_t{1};
    area.top = (s.top > clip.top ? s.top : clip.top) & ~std::int64_t{1};
    area.right = s.right < clip.right ? s.right : clip.right;
    area.bottom = s.bottom < clip.bottom ? s.bottom : clip.bottom;
    if (area.left >= area.right || area.top >= area.bottom) return false;
    const auto columns = static_cast<double>(area.left - s.left);
    const auto rows = static_cast<double>(area.top - s.top);
    for (int e = 0; e < 3; ++e)
        area.start[e] = s.start[e] + columns * s.stepX[e] + rows * s.stepY[e];
    return true;
}

// A corner's attribute pre-multiplied by its rhw, so that it interpolates linearly on screen:
// what both walks interpolate.
static inline float weightedAttribute(const RasterVertex& corner, int attribute) {
    return corner.attr[attribute] * corner.rhw;
}

// Triangles at most this many pixels wide skip the search for each row's span.
constexpr std::int64_t kNarrowTriangle = 8;

// The quads of the row pair whose edge values at column `left` are `rowStart` that may hold
// pixels of the triangle: from column `firstQuad` (even), up to `end`; the others are skipped.
// The span is a little wide: the quads inside it are tested exactly. The column of an edge's
// crossing is found with a multiplication by the step's inverse rather than a division: the
// result may be one off, which the margin of one column either side absorbs. Inline in each
// walk, which calls it for every row pair; internal linkage, so that the AVX2 walk's copy
// never stands in for the SSE2 walk's.
static inline void rowQuads(const TriangleSetup& s, const WalkArea& area,
                            const double (&rowStart)[3], std::int64_t& firstQuad,
                            std::int64_t& end) {
    // Narrow triangles test every quad of their rows: fewer than finding the span would cost.
    if (area.right - area.left <= kNarrowTriangle) {
        firstQuad = area.left;
        end = area.right;
        return;
    }
    const auto left = static_cast<double>(area.left);
    double first = left, last = static_cast<double>(area.right);
    for (int e = 0; e < 3; ++e) {
        // The larger of the edge's values at the left column of the two rows.
        const double lower = rowStart[e] + s.stepY[e];
        const double value = rowStart[e] < lower ? lower : rowStart[e];
        if (s.stepX[e] > 0.0) {
            const double from = left + std::floor((s.minimum[e] - value) * s.inverseStepX[e]) - 1.0;
            first = first < from ? from : first;
        } else if (s.stepX[e] < 0.0) {
            const double to = left + std::ceil((s.minimum[e] - value) * s.inverseStepX[e]) + 1.0;
            last = to < last ? to : last;
        } else if (value < s.minimum[e]) {
            last = first;
        }
    }
    // Whole quads from the one holding `first`.
    firstQuad = first > left ? area.left + (static_cast<std::int64_t>(first) - area.left) / 2 * 2
                             : area.left;
    end = last < static_cast<double>(area.right) ? static_cast<std::int64_t>(last) + 1 : area.right;
}

// The quads a walk fills and hands to the sink, kept per thread and walk from triangle to
// triangle. A walk gathers up to kRunQuads covered quads before it hands them over in one
// call: a call for each quad would save and restore the walk's vector registers around every
// one.
constexpr int kRunQuads = 16;
struct QuadRun {
    Quad quads[kRunQuads] = {};
    AttributeMask written = 0;  // the attributes the last triangle interpolated

    // The quads, ready for a triangle that interpolates `attributes`: the others must read 0,
    // and rather than clearing the whole quads for every triangle only those a triangle before
    // wrote are cleared. Defined with the SSE2 walk, so that no AVX2 copy of it can stand in
    // for the SSE2 walk's.
    Quad* prepare(AttributeMask attributes);
};

// Coverage bits of quad (x, y) left by the clip rectangle. Internal linkage: the AVX2 walk's
// copy must not stand in for the SSE2 walk's.
static inline unsigned clipMask(std::int64_t x, std::int64_t y, const PixelRect& clip) {
    const auto in = [](std::int64_t p, int low, int high) { return p >= low && p < high; };
    const unsigned rows =
        (in(y, clip.top, clip.bottom) ? 0x3u : 0u) | (in(y + 1, clip.top, clip.bottom) ? 0xCu : 0u);
    const unsigned columns =
        (in(x, clip.left, clip.right) ? 0x5u : 0u) | (in(x + 1, clip.left, clip.right) ? 0xAu : 0u);
    return rows & columns;
}

// The triangle's quads inside `clip` through the SSE2 or the AVX2 walk, with `attributes`
// interpolated from the corners' vertices, vertices[setup.corner[i]].
void walkQuadsSse2(const TriangleSetup& setup, const RasterVertex* vertices,
                   const AttributeList& attributes, const PixelRect& clip, QuadSink& sink);
void walkQuadsAvx2(const TriangleSetup& setup, const RasterVertex* vertices,
                   const AttributeList& attributes, const PixelRect& clip, QuadSink& sink);

}  // namespace platform::d3d9
