// The quad walk compiled for AVX2 (this file alone gets -mavx2): two quads a step, each edge's
// values at a quad's four pixels in one 256-bit register and the interpolation of both quads'
// eight pixels in 256-bit floats. Every value is the SSE2 walk's, computed with the same
// operations in the same order, so both hand the sink the same quads.
#include <immintrin.h>

#include <cstddef>

#include "platform/d3d9/pipeline/triangle_setup.h"

namespace platform::d3d9 {

namespace {

// An interpolated attribute: its value pre-multiplied by rhw at each vertex, and where its
// row lies in a quad, in bytes from the quad's start (which spares the walk working out the
// address from the attribute's number for every quad).
struct AttributeRow {
    __m256 weighted[3];
    std::size_t offset;
};

float* rowOf(Quad& quad, const AttributeRow& row) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(&quad) + row.offset);
}

}  // namespace

void walkQuadsAvx2(const TriangleSetup& s, const RasterVertex* vertices,
                   const AttributeList& attributes, const PixelRect& clip, QuadSink& sink) {
    WalkArea area;
    if (!walkArea(s, clip, area)) return;
    const RasterVertex* const corners[3] = {&vertices[s.corner[0]], &vertices[s.corner[1]],
                                            &vertices[s.corner[2]]};
    // In the list's order, so that the interpolation reads them one after the other.
    AttributeRow rows[kMaxAttributes];
    for (int u = 0; u < attributes.count; ++u) {
        const int k = attributes.used[u];
        for (int i = 0; i < 3; ++i)
            rows[u].weighted[i] = _mm256_set1_ps(weightedAttribute(*corners[i], k));
        rows[u].offset = offsetof(Quad, attr) + sizeof(Quad::attr[0]) * static_cast<std::size_t>(k);
    }
    const AttributeRow* const rowsEnd = rows + attributes.count;
    const __m256d inverseArea = _mm256_set1_pd(s.inverseArea);
    const __m256 z[3] = {_mm256_set1_ps(corners[0]->z), _mm256_set1_ps(corners[1]->z),
                         _mm256_set1_ps(corners[2]->z)};
    const __m256 rhw[3] = {_mm256_set1_ps(corners[0]->rhw), _mm256_set1_ps(corners[1]->rhw),
                           _mm256_set1_ps(corners[2]->rhw)};
    // Edge values at the pixels of the row pair's first quad, in pixel order: (x, y),
    // (x + 1, y), (x, y + 1), (x + 1, y + 1); stepped down a row pair at a time.
    __m256d rowQuad[3], rowStep[3], quadStep[3], threshold[3];
    double rowStart[3];
    for (int e = 0; e < 3; ++e) {
        const double at = area.start[e];
        rowStart[e] = at;
        rowQuad[e] =
            _mm256_setr_pd(at, at + s.stepX[e], at + s.stepY[e], at + s.stepX[e] + s.stepY[e]);
        rowStep[e] = _mm256_set1_pd(2.0 * s.stepY[e]);
        quadStep[e] = _mm256_set1_pd(2.0 * s.stepX[e]);
        threshold[e] = _mm256_set1_pd(s.minimum[e]);
    }

    thread_local QuadRun run;
    Quad* const quads = run.prepare(attributes.mask);
    Quad* next = quads;  // the place of the next quad gathered
    bool emitted = false;
    for (std::int64_t qy = area.top; qy < area.bottom; qy += 2) {
        std::int64_t first, end;
        rowQuads(s, area, rowStart, first, end);
        // Steps whose four columns lie inside the clip as well as the two rows keep all their
        // pixels; the clip is looked at only for the others.
        const std::int64_t insideFrom = qy >= clip.top && qy + 2 <= clip.bottom ? clip.left : end;
        const std::int64_t insideTo = static_cast<std::int64_t>(clip.right) - 4;
        // Edge values at the pixels of the step's first quad.
        __m256d quadStart[3];
        for (int e = 0; e < 3; ++e)
            quadStart[e] = _mm256_add_pd(
                rowQuad[e], _mm256_set1_pd(static_cast<double>(first - area.left) * s.stepX[e]));
        for (std::int64_t qx = first; qx < end; qx += 4) {
            __m256d left[3], right[3];
            for (int e = 0; e < 3; ++e) {
                left[e] = quadStart[e];
                right[e] = _mm256_add_pd(left[e], quadStep[e]);
                quadStart[e] = _mm256_add_pd(right[e], quadStep[e]);
            }
            // The quad's pixels where every edge reaches its least value inside.
            const auto inside = [&threshold](const __m256d(&at)[3]) {
                const auto passes = [&](int e) {
                    return _mm256_cmp_pd(at[e], threshold[e], _CMP_GE_OQ);
                };
                return static_cast<unsigned>(_mm256_movemask_pd(
                    _mm256_and_pd(_mm256_and_pd(passes(0), passes(1)), passes(2))));
            };
            const bool unclipped = qx >= insideFrom && qx <= insideTo;
            const unsigned masks[2] = {
                inside(left) & (unclipped ? 0xFu : clipMask(qx, qy, clip)),
                qx + 2 < end ? inside(right) & (unclipped ? 0xFu : clipMask(qx + 2, qy, clip))
                             : 0u};
            if (!(masks[0] | masks[1])) continue;
            // The step's quads take the run's next places; when the left one is not covered,
            // the right one, written after it, takes its place.
            Quad& leftQuad = next[0];
            Quad& rightQuad = next[masks[0] != 0];
            // Weight of vertex e at the eight pixels: the edge value over the area, rounded to
            // float.
            __m256 w[3];
            for (int e = 0; e < 3; ++e)
                w[e] = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(right[e], inverseArea)),
                                       _mm256_cvtpd_ps(_mm256_mul_pd(left[e], inverseArea)));
            const auto interpolate = [&w](const __m256(&at)[3]) {
                return _mm256_add_ps(
                    _mm256_add_ps(_mm256_mul_ps(w[0], at[0]), _mm256_mul_ps(w[1], at[1])),
                    _mm256_mul_ps(w[2], at[2]));
            };
            const __m256 depth = interpolate(z);
            const __m256 pixelRhw = interpolate(rhw);
            const __m256 perspective =
                _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), pixelRhw),
                              _mm256_cmp_ps(pixelRhw, _mm256_setzero_ps(), _CMP_NEQ_UQ));
            _mm_storeu_ps(leftQuad.z, _mm256_castps256_ps128(depth));
            _mm_storeu_ps(rightQuad.z, _mm256_extractf128_ps(depth, 1));
            // Attribute k of the eight pixels: (w0 * a0 + w1 * a1 + w2 * a2) * correction.
#pragma GCC unroll 2
            for (const AttributeRow* row = rows; row != rowsEnd; ++row) {
                const __m256 sum =
                    _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w[0], row->weighted[0]),
                                                _mm256_mul_ps(w[1], row->weighted[1])),
                                  _mm256_mul_ps(w[2], row->weighted[2]));
                const __m256 value = _mm256_mul_ps(sum, perspective);
                _mm_store_ps(rowOf(leftQuad, *row), _mm256_castps256_ps128(value));
                _mm_store_ps(rowOf(rightQuad, *row), _mm256_extractf128_ps(value, 1));
            }
            for (int q = 0; q < 2; ++q) {
                Quad& quad = q == 0 ? leftQuad : rightQuad;
                quad.x = static_cast<int>(qx + 2 * q);
                quad.y = static_cast<int>(qy);
                quad.mask = masks[q];
            }
            next += (masks[0] != 0) + (masks[1] != 0);
            // Handed over while the next step still finds room for two.
            if (next > quads + kRunQuads - 2) {
                sink.shadeQuads(quads, static_cast<int>(next - quads));
                next = quads;
                emitted = true;
            }
        }
        for (int e = 0; e < 3; ++e) {
            rowStart[e] += 2.0 * s.stepY[e];
            rowQuad[e] = _mm256_add_pd(rowQuad[e], rowStep[e]);
        }
    }
    if (next != quads) sink.shadeQuads(quads, static_cast<int>(next - quads));
    if (emitted || next != quads) sink.endTriangle();
}

}  // namespace platform::d3d9
