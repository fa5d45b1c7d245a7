#include "platform/d3d9/pipeline/rasterizer.h"

#include "platform/d3d9/pipeline/triangle_setup.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace platform::d3d9 {
namespace {

// Edge from p to q; inside is where value() + bias >= 0: value() > 0, or == 0 on a top or
// left edge.
struct Edge {
    std::int64_t dx, dy, x0, y0, bias;
    Edge(SubpixelPoint p, SubpixelPoint q) : dx(q.x - p.x), dy(q.y - p.y), x0(p.x), y0(p.y) {
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        bias = topLeft ? 0 : -1;
    }
    std::int64_t value(std::int64_t px, std::int64_t py) const {
        return dx * (py - y0) - dy * (px - x0);
    }
};

}  // namespace

bool rasterizable(const ScreenPoint& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw) &&
           v.rhw > 0.0f && std::fabs(v.x) <= kMaxScreenCoordinate &&
           std::fabs(v.y) <= kMaxScreenCoordinate;
}

SubpixelPoint snapToSubpixels(const ScreenPoint& v) {
    // The conversion rounds in the current rounding mode, as nearbyint does, without a call
    // into the maths library: a rasterizable position scaled lies far inside its range.
    const auto snap = [](float p) {
        return static_cast<std::int64_t>(
            _mm_cvtsd_si64(_mm_set_sd(static_cast<double>(p) * kSubpixel)));
    };
    return {snap(v.x), snap(v.y)};
}

AttributeList::AttributeList(AttributeMask attributes) : mask(attributes) {
    for (AttributeMask bits = attributes; bits != 0; bits &= bits - 1)
        used[count++] = std::countr_zero(bits);
}

bool setUpTriangle(const ScreenPoint* points, const std::uint32_t (&corners)[3], D3DCULL cull,
                   const PixelRect& clip, TriangleSetup& s) {
    const ScreenPoint& a = points[corners[0]];
    const ScreenPoint& b = points[corners[1]];
    const ScreenPoint& c = points[corners[2]];
    if (!rasterizable(a) || !rasterizable(b) || !rasterizable(c)) return false;
    const SubpixelPoint pa = snapToSubpixels(a);
    SubpixelPoint pb = snapToSubpixels(b), pc = snapToSubpixels(c);
    std::int64_t area = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
    if (area == 0) return false;
    // With y pointing down, a positive area means the vertices run clockwise on screen.
    if ((cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0)) return false;
    s.corner[0] = corners[0];
    s.corner[1] = corners[1];
    s.corner[2] = corners[2];
    if (area < 0) {
        std::swap(pb, pc);
        std::swap(s.corner[1], s.corner[2]);
        area = -area;
    }

    // Edge i is opposite vertex i, so its value is vertex i's barycentric weight times area.
    const Edge edges[3] = {Edge(pb, pc), Edge(pc, pa), Edge(pa, pb)};

    // A pixel whose centre lies on the right or bottom bound is never inside: of the edges
    // meeting at the corner there, one is a right or a bottom edge, which the fill rule leaves
    // out (an edge along that bound is one too).
    const std::int64_t minX = std::min({pa.x, pb.x, pc.x}), maxX = std::max({pa.x, pb.x, pc.x});
    const std::int64_t minY = std::min({pa.y, pb.y, pc.y}), maxY = std::max({pa.y, pb.y, pc.y});
    s.left = std::max<std::int64_t>(clip.left, ceilDiv(minX, kSubpixel));
    s.top = std::max<std::int64_t>(clip.top, ceilDiv(minY, kSubpixel));
    s.right = std::min<std::int64_t>(clip.right, ceilDiv(maxX, kSubpixel));
    s.bottom = std::min<std::int64_t>(clip.bottom, ceilDiv(maxY, kSubpixel));
    if (s.left >= s.right || s.top >= s.bottom) return false;

    s.inverseArea = 1.0 / static_cast<double>(area);
    for (int e = 0; e < 3; ++e) {
        s.stepX[e] = static_cast<double>(-edges[e].dy * kSubpixel);
        s.stepY[e] = static_cast<double>(edges[e].dx * kSubpixel);
        // Integer values: "value + bias >= 0" is "value >= -bias".
        s.minimum[e] = static_cast<double>(-edges[e].bias);
        s.start[e] = static_cast<double>(edges[e].value(s.left * kSubpixel, s.top * kSubpixel));
        s.inverseStepX[e] = s.stepX[e] != 0.0 ? 1.0 / s.stepX[e] : 0.0;
    }
    return true;
}

Quad* QuadRun::prepare(AttributeMask attributes) {
    for (AttributeMask stale = written & ~attributes; stale != 0; stale &= stale - 1)
        for (Quad& quad : quads) std::fill_n(quad.attr[std::countr_zero(stale)], 4, 0.0f);
    written = attributes;
    return quads;
}

void walkQuadsSse2(const TriangleSetup& s, const RasterVertex* vertices,
                   const AttributeList& attributes, const PixelRect& clip, QuadSink& sink) {
    WalkArea area;
    if (!walkArea(s, clip, area)) return;
    const RasterVertex* const corners[3] = {&vertices[s.corner[0]], &vertices[s.corner[1]],
                                            &vertices[s.corner[2]]};
    __m128 weighted[3][kMaxAttributes];
    __m128 z[3], rhw[3];
    for (int i = 0; i < 3; ++i) {
        for (int u = 0; u < attributes.count; ++u)
            weighted[i][attributes.used[u]] =
                _mm_set1_ps(weightedAttribute(*corners[i], attributes.used[u]));
        z[i] = _mm_set1_ps(corners[i]->z);
        rhw[i] = _mm_set1_ps(corners[i]->rhw);
    }
    const __m128d inverseArea = _mm_set1_pd(s.inverseArea);
    // Each edge keeps (pixel x, pixel x + 1) of a row in one register.
    __m128d quadStep[3], down[3], threshold[3];
    double rowStart[3];
    for (int e = 0; e < 3; ++e) {
        rowStart[e] = area.start[e];
        quadStep[e] = _mm_set1_pd(2.0 * s.stepX[e]);
        down[e] = _mm_set1_pd(s.stepY[e]);
        threshold[e] = _mm_set1_pd(s.minimum[e]);
    }

    thread_local QuadRun run;
    Quad* const quads = run.prepare(attributes.mask);
    int count = 0;  // quads gathered and not yet handed over
    bool emitted = false;
    for (std::int64_t qy = area.top; qy < area.bottom; qy += 2) {
        std::int64_t first, end;
        rowQuads(s, area, rowStart, first, end);
        __m128d quadStart[3];
        for (int e = 0; e < 3; ++e) {
            const double at = rowStart[e] + static_cast<double>(first - area.left) * s.stepX[e];
            quadStart[e] = _mm_set_pd(at + s.stepX[e], at);
        }
        for (std::int64_t qx = first; qx < end; qx += 2) {
            __m128d upper[3], lower[3];
            __m128d insideUpper = _mm_castsi128_pd(_mm_set1_epi32(-1)), insideLower = insideUpper;
            for (int e = 0; e < 3; ++e) {
                upper[e] = quadStart[e];
                lower[e] = _mm_add_pd(upper[e], down[e]);
                insideUpper = _mm_and_pd(insideUpper, _mm_cmpge_pd(upper[e], threshold[e]));
                insideLower = _mm_and_pd(insideLower, _mm_cmpge_pd(lower[e], threshold[e]));
                quadStart[e] = _mm_add_pd(quadStart[e], quadStep[e]);
            }
            const unsigned mask = (static_cast<unsigned>(_mm_movemask_pd(insideUpper)) |
                                   static_cast<unsigned>(_mm_movemask_pd(insideLower)) << 2) &
                                  clipMask(qx, qy, clip);
            if (!mask) continue;
            Quad& quad = quads[count];
            quad.x = static_cast<int>(qx);
            quad.y = static_cast<int>(qy);
            quad.mask = mask;
            // Weight of vertex e at pixels 0..3: the edge value over the area, rounded to float.
            __m128 w[3];
            for (int e = 0; e < 3; ++e)
                w[e] = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(upper[e], inverseArea)),
                                     _mm_cvtpd_ps(_mm_mul_pd(lower[e], inverseArea)));
            const auto interpolate = [&w](const __m128(&at)[3]) {
                return _mm_add_ps(_mm_add_ps(_mm_mul_ps(w[0], at[0]), _mm_mul_ps(w[1], at[1])),
                                  _mm_mul_ps(w[2], at[2]));
            };
            _mm_storeu_ps(quad.z, interpolate(z));
            const __m128 pixelRhw = interpolate(rhw);
            const __m128 perspective = _mm_and_ps(_mm_div_ps(_mm_set1_ps(1.0f), pixelRhw),
                                                  _mm_cmpneq_ps(pixelRhw, _mm_setzero_ps()));
            // Attribute k of the four pixels: (w0 * a0 + w1 * a1 + w2 * a2) * correction.
            for (int u = 0; u < attributes.count; ++u) {
                const int k = attributes.used[u];
                const __m128 sum = _mm_add_ps(
                    _mm_add_ps(_mm_mul_ps(w[0], weighted[0][k]), _mm_mul_ps(w[1], weighted[1][k])),
                    _mm_mul_ps(w[2], weighted[2][k]));
                _mm_store_ps(quad.attr[k], _mm_mul_ps(sum, perspective));
            }
            if (++count == kRunQuads) {
                sink.shadeQuads(quads, count);
                count = 0;
                emitted = true;
            }
        }
        for (int e = 0; e < 3; ++e) rowStart[e] += 2.0 * s.stepY[e];
    }
    if (count > 0) sink.shadeQuads(quads, count);
    if (emitted || count > 0) sink.endTriangle();
}

}  // namespace platform::d3d9
