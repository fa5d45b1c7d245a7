#pragma once
// Clipping of clip-space triangles: near and far by z in [0, w], and a guard band in x and y
// (|x|, |y| <= kGuardBand * w) that keeps screen coordinates within the rasteriser's range.
#include "platform/d3d9/pipeline/shaded_vertex.h"

namespace platform::d3d9 {

constexpr float kGuardBand = 4.0f;
constexpr int kMaxClippedVertices = 3 + 7;  // one more per clip plane

// Clips the triangle; writes the resulting convex polygon (0 or 3 to kMaxClippedVertices
// vertices, same winding) and returns its vertex count. Triangles with a non-finite
// coordinate are dropped.
int clipTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c,
                 ShadedVertex out[kMaxClippedVertices]);

// What clipTriangle decides from each corner alone: a bit for each clip plane the vertex lies
// outside of, or kNonFiniteVertex for a non-finite position. A triangle whose corners give 0
// together passes unchanged; one with kNonFiniteVertex at a corner, or a plane common to all
// three, is dropped; the others need clipTriangle.
constexpr unsigned kNonFiniteVertex = 1u << 31;
unsigned clipOutcode(const ShadedVertex& v);

}  // namespace platform::d3d9
