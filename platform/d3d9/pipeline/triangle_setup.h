#pragma once
// What rasterising a triangle computes once before walking its quads, shared by the SSE2 walk
// (rasterizer.cpp, one quad a step) and the AVX2 walk (rasterizer_avx2.cpp, two quads a step).
// Both evaluate the same expressions in the same precision, so they hand the sink the same
// quads with the same bits.
#include <cmath>
#include <cstdint>

#include "platform/d3d9/pipeline/rasterizer.h"

namespace platform::d3d9 {

struct TriangleSetup {
    // The quads to walk: rows [top, bottom) and columns [left, right), left and top even.
    std::int64_t left, top, right, bottom;
    // Edge e (opposite vertex e, its value that vertex's barycentric weight times the area):
    // its value at pixel (left, top), its change per pixel step right and down, and the least
    // value inside. Edge values are integers far below 2^53 in magnitude, so doubles hold
    // them and every sum of them with the steps exactly: stepping gives the values a per-pixel
    // evaluation would, in any order.
    double start[3], stepX[3], stepY[3], minimum[3];
    double inverseStepX[3];  // 1 / stepX, where stepX is not 0
    double inverseArea;
    // The attributes interpolated (the draw's list, which outlives the setup), and per vertex
    // each pre-multiplied by rhw (so that it interpolates linearly on screen), z and rhw.
    const AttributeList* attributes;
    float weighted[3][kMaxAttributes];
    float z[3], rhw[3];
};

// Culls, snaps and sets up the triangle; false when it draws nothing (culled, degenerate,
// unrasterizable or outside `clip`).
bool setUpTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                   const AttributeList& attributes, D3DCULL cull, const PixelRect& clip,
                   TriangleSetup& setup);

// Triangles at most this many pixels wide skip the search for each row's span.
constexpr std::int64_t kNarrowTriangle = 8;

// The quads of the row pair whose edge values at column `left` are `rowStart` that may hold
// pixels of the triangle: from column `firstQuad` (even), up to `end`; the others are skipped.
// The span is a little wide: the quads inside it are tested exactly. The column of an edge's
// crossing is found with a multiplication by the step's inverse rather than a division: the
// result may be one off, which the margin of one column either side absorbs. Inline in each
// walk, which calls it for every row pair; internal linkage, so that the AVX2 walk's copy
// never stands in for the SSE2 walk's.
static inline void rowQuads(const TriangleSetup& s, const double (&rowStart)[3],
                            std::int64_t& firstQuad, std::int64_t& end) {
    // Narrow triangles test every quad of their rows: fewer than finding the span would cost.
    if (s.right - s.left <= kNarrowTriangle) {
        firstQuad = s.left;
        end = s.right;
        return;
    }
    const auto left = static_cast<double>(s.left);
    double first = left, last = static_cast<double>(s.right);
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
    firstQuad =
        first > left ? s.left + (static_cast<std::int64_t>(first) - s.left) / 2 * 2 : s.left;
    end = last < static_cast<double>(s.right) ? static_cast<std::int64_t>(last) + 1 : s.right;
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

// The triangle's quads through the SSE2 or the AVX2 walk.
void walkQuadsSse2(const TriangleSetup& setup, const PixelRect& clip, QuadSink& sink);
void walkQuadsAvx2(const TriangleSetup& setup, const PixelRect& clip, QuadSink& sink);

}  // namespace platform::d3d9
