// The writers of unblended draws and of the fixed blends compiled for AVX2 (this file alone gets
// -mavx2), a batch of quads of one triangle a call, two at a time: the eight pixels' fog, alpha
// test, blend and packing side by side in 256-bit lanes, each lane with the operations, in the
// order, of the SSE2 writers in pixel_output.cpp, so that both write the same bits. Reading and
// writing the pixels and the depth test go quad by quad through the helpers both share.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/d3d9/pipeline/quad_pixels.h"

namespace platform::d3d9 {
namespace {

// The rows of two quads, quad 0 in the low half.
__m256 bothRows(const float* first, const float* second) {
    return _mm256_set_m128(_mm_loadu_ps(second), _mm_loadu_ps(first));
}

// Colours as bytes: clamped to [0, 1] (NaN as 0) and rounded to nearest, as for one quad.
__m256i colourBytes(__m256 channels) {
    const __m256 clamped =
        _mm256_min_ps(_mm256_max_ps(channels, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// The channels as ARGB; on an opaque target, whose pixels get alpha 0xFF whatever the colour's
// alpha, alpha reads 0xFF and channel[3] is not read.
__m256i packArgb(const __m256 (&channel)[4], bool opaque) {
    const __m256i alpha = opaque ? _mm256_set1_epi32(static_cast<int>(0xFF000000u))
                                 : _mm256_slli_epi32(colourBytes(channel[3]), 24);
    return _mm256_or_si256(
        _mm256_or_si256(alpha, _mm256_slli_epi32(colourBytes(channel[0]), 16)),
        _mm256_or_si256(_mm256_slli_epi32(colourBytes(channel[1]), 8), colourBytes(channel[2])));
}

// std::clamp(v, 0, 1), NaN passing through: max and min return their second operand where
// the comparison fails, so a NaN v and a -0 (not below 0) come out as they went in.
__m256 clampKeepingNaN(__m256 v) {
    return _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), v));
}

// The factors the fixed blends use.
template <DWORD Factor>
__m256 blendFactor(__m256 sa) {
    static_assert(Factor == D3DBLEND_ZERO || Factor == D3DBLEND_ONE ||
                  Factor == D3DBLEND_SRCALPHA || Factor == D3DBLEND_INVSRCALPHA);
    if constexpr (Factor == D3DBLEND_ZERO) return _mm256_setzero_ps();
    if constexpr (Factor == D3DBLEND_ONE) return _mm256_set1_ps(1.0f);
    if constexpr (Factor == D3DBLEND_SRCALPHA) return sa;
    if constexpr (Factor == D3DBLEND_INVSRCALPHA) return _mm256_sub_ps(_mm256_set1_ps(1.0f), sa);
}

// s * source factor + d * destination factor.
template <DWORD Src, DWORD Dest>
__m256 addBlend(__m256 s, __m256 sa, __m256 d) {
    return _mm256_add_ps(_mm256_mul_ps(s, blendFactor<Src>(sa)),
                         _mm256_mul_ps(d, blendFactor<Dest>(sa)));
}

// Byte `Shift` / 8 of each lane as a float in [0, 1].
template <int Shift>
__m256 channelOf(__m256i argb) {
    const __m256i bytes = _mm256_and_si256(_mm256_srli_epi32(argb, Shift), _mm256_set1_epi32(0xFF));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(1.0f / 255.0f));
}

// The lanes of one row of a quad (pixels 0 and 1, or 2 and 3) that `mask` covers, as the
// masks of maskload and maskstore: lanes 0 and 1 of the row, never lanes 2 and 3.
__m128i rowLanes(unsigned mask, int row) {
    alignas(16) static constexpr std::int32_t kLanes[4][4] = {
        {0, 0, 0, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {-1, -1, 0, 0}};
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes[(mask >> (2 * row)) & 3]));
}

// The covered pixels of the quad whose top-left pixel is at `topLeft`, 0 for the others, as
// loadPixels gives them; a partly covered quad reads its two rows through masked loads, which
// touch no uncovered pixel (those may lie past the target's edge).
__m128i loadCovered(const std::uint32_t* topLeft, std::size_t pitch, unsigned mask) {
    const auto* top = reinterpret_cast<const int*>(topLeft);
    const auto* bottom = reinterpret_cast<const int*>(topLeft + pitch);
    if (mask == 0xF)
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    return _mm_unpacklo_epi64(_mm_maskload_epi32(top, rowLanes(mask, 0)),
                              _mm_maskload_epi32(bottom, rowLanes(mask, 1)));
}

// Stores the pixels of `mask` from `pixels` (lanes as loadCovered gives them), through masked
// stores where the quad is partly covered.
void storeCovered(std::uint32_t* topLeft, std::size_t pitch, unsigned mask, __m128i pixels) {
    auto* top = reinterpret_cast<int*>(topLeft);
    auto* bottom = reinterpret_cast<int*>(topLeft + pitch);
    if (mask == 0xF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(top), pixels);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bottom), _mm_unpackhi_epi64(pixels, pixels));
        return;
    }
    if (mask == 0) return;
    _mm_maskstore_epi32(top, rowLanes(mask, 0), pixels);
    _mm_maskstore_epi32(bottom, rowLanes(mask, 1), _mm_unpackhi_epi64(pixels, pixels));
}

// The depth test (and write) of the covered pixels of two quads on depths of at most 24 bits:
// quantiseDepth and compareValues lane by lane, as depthTestWholeQuad does for one whole quad.
// Leaves in `mask` the pixels that pass.
[[gnu::always_inline]] inline void depthTestPair(const OutputState& state, const QuadTarget& origin,
                                                 const Quad& quad, const Quad& next,
                                                 unsigned (&mask)[2]) {
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d scale =
        _mm256_set1_pd(static_cast<double>((std::uint32_t{1} << origin.depthBits) - 1));
    const __m256d rounding = _mm256_set1_pd(4503599627370496.0);  // 2^52, as in quantiseDepth
    const Quad* quads[2] = {&quad, &next};
    for (int q = 0; q < 2; ++q) {
        if (mask[q] == 0) continue;
        // The quad's depths, found without copying the whole target.
        std::uint32_t* const depths = origin.depth +
                                      static_cast<std::size_t>(quads[q]->y) * origin.depthPitch +
                                      static_cast<std::size_t>(quads[q]->x);
        const __m256d depth = _mm256_cvtps_pd(_mm_loadu_ps(quads[q]->z));
        // depth > 0 ? min(depth, 1) : 0, NaN reading 0.
        const __m256d clamped =
            _mm256_and_pd(_mm256_cmp_pd(depth, zero, _CMP_GT_OQ), _mm256_min_pd(depth, one));
        const __m128i quantised = _mm256_cvttpd_epi32(
            _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(clamped, scale), rounding), rounding));
        // Values below 2^24 compare alike as signed and unsigned.
        const __m128i stored = loadCovered(depths, origin.depthPitch, mask[q]);
        const __m128i pass = comparison(state.depthFunction, _mm_cmplt_epi32(quantised, stored),
                                        _mm_cmpeq_epi32(quantised, stored));
        mask[q] &= laneBits(pass);
        if (state.depthWrite) storeCovered(depths, origin.depthPitch, mask[q], quantised);
    }
}

// Src 0 (no factor is 0) writes without blending: the colours replace the pixels' written
// channels.
// Quads `quad` and `next` of a batch, whose colours lie in lanes `lane` to `lane` + 7 of the
// rows; or, `alone`, the last quad, its colours in lanes `lane` to `lane` + 3, paired with a
// copy of itself that covers no pixel and so reads and writes nothing.
template <DWORD Src, DWORD Dest, DWORD SrcAlpha, DWORD DestAlpha>
[[gnu::always_inline]] inline void writeQuadPair(const OutputState& state, const QuadTarget& origin,
                                                 const Quad& quad, const Quad& next, bool alone,
                                                 const float* const (&rows)[4], int lane) {
    __m256 channel[4];
    for (int k = 0; k < 4; ++k)
        channel[k] =
            alone ? bothRows(rows[k] + lane, rows[k] + lane) : _mm256_loadu_ps(rows[k] + lane);
    if (state.fog) {
        const __m256 f = _mm256_min_ps(
            _mm256_max_ps(bothRows(quad.attr[kFogAttribute], next.attr[kFogAttribute]),
                          _mm256_setzero_ps()),
            _mm256_set1_ps(1.0f));
        const __m256 rest = _mm256_sub_ps(_mm256_set1_ps(1.0f), f);
        const float fogColour[3] = {state.fogColour.r, state.fogColour.g, state.fogColour.b};
        for (int k = 0; k < 3; ++k)
            channel[k] = _mm256_add_ps(_mm256_mul_ps(channel[k], f),
                                       _mm256_mul_ps(_mm256_set1_ps(fogColour[k]), rest));
    }

    unsigned mask[2] = {quad.mask, alone ? 0u : next.mask};
    if (state.alphaTest) {
        // Alpha bytes lie in [0, 255]: signed comparisons order them as unsigned ones would.
        const __m256i alpha = colourBytes(channel[3]);
        const __m256i reference = _mm256_set1_epi32(state.alphaReference);
        const __m256i less = _mm256_cmpgt_epi32(reference, alpha);
        const __m256i equal = _mm256_cmpeq_epi32(alpha, reference);
        mask[0] &= laneBits(comparison(state.alphaFunction, _mm256_castsi256_si128(less),
                                       _mm256_castsi256_si128(equal)));
        mask[1] &= laneBits(comparison(state.alphaFunction, _mm256_extracti128_si256(less, 1),
                                       _mm256_extracti128_si256(equal, 1)));
    }
    if (state.depthTest) {
        if (origin.depthBits <= 24) {
            depthTestPair(state, origin, quad, next, mask);
        } else {
            mask[0] = depthTest(state, quadTargetAt(origin, quad.x, quad.y), quad.z, mask[0]);
            mask[1] = depthTest(state, quadTargetAt(origin, next.x, next.y), next.z, mask[1]);
        }
    }
    if ((mask[0] | mask[1]) == 0) return;
    const QuadTarget target[2] = {quadTargetAt(origin, quad.x, quad.y),
                                  quadTargetAt(origin, next.x, next.y)};

    constexpr bool blends = Src != 0;
    // Both quads lie in one target, opaque or not.
    const bool opaque = target[0].opaque;
    // A plain write ignores the destination. Only covered pixels are read: the others may lie
    // past the target's edge (they read as 0).
    const __m256i dest =
        !blends && state.plainWrite
            ? _mm256_setzero_si256()
            : _mm256_set_m128i(loadCovered(target[1].colour, target[1].colourPitch, mask[1]),
                               loadCovered(target[0].colour, target[0].colourPitch, mask[0]));
    if constexpr (blends) {
        const __m256 d[3] = {channelOf<16>(dest), channelOf<8>(dest), channelOf<0>(dest)};
        __m256 s[4];
        for (int k = 0; k < 4; ++k) s[k] = clampKeepingNaN(channel[k]);
        for (int k = 0; k < 3; ++k) channel[k] = addBlend<Src, Dest>(s[k], s[3], d[k]);
        // An opaque target's alpha reads 1 and is written as 0xFF: its blend is not needed.
        if (!opaque) channel[3] = addBlend<SrcAlpha, DestAlpha>(s[3], s[3], channelOf<24>(dest));
    }

    // Alpha 0xFF on an opaque target.
    const __m256i argb = packArgb(channel, opaque);
    const __m256i keep = _mm256_set1_epi32(static_cast<int>(~state.writtenBits));
    const __m256i out =
        _mm256_or_si256(_mm256_andnot_si256(keep, argb), _mm256_and_si256(keep, dest));
    const __m256i written =
        opaque ? _mm256_or_si256(out, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) : out;
    storeCovered(target[0].colour, target[0].colourPitch, mask[0], _mm256_castsi256_si128(written));
    storeCovered(target[1].colour, target[1].colourPitch, mask[1],
                 _mm256_extracti128_si256(written, 1));
}

// The quads two by two, an odd last one alone.
template <DWORD Src, DWORD Dest, DWORD SrcAlpha, DWORD DestAlpha>
void writeQuadBatch(const OutputState& sharedState, const QuadTarget& origin, const Quad* quads,
                    int count, const float* const (&colours)[4]) {
    // A copy the pixel stores cannot alias, so that the states stay in registers.
    const OutputState state = sharedState;
    int q = 0;
    for (; q + 1 < count; q += 2)
        writeQuadPair<Src, Dest, SrcAlpha, DestAlpha>(state, origin, quads[q], quads[q + 1], false,
                                                      colours, 4 * q);
    if (q < count)
        writeQuadPair<Src, Dest, SrcAlpha, DestAlpha>(state, origin, quads[q], quads[q], true,
                                                      colours, 4 * q);
}

template <std::size_t... I>
constexpr std::array<QuadBatchWriter, sizeof...(I)> batchWriters(std::index_sequence<I...>) {
    return {&writeQuadBatch<kFixedBlends[I].src, kFixedBlends[I].dest, kFixedBlends[I].srcAlpha,
                            kFixedBlends[I].destAlpha>...};
}
constexpr auto kBatchWriters = batchWriters(std::make_index_sequence<kFixedBlendCount>());

}  // namespace

QuadBatchWriter fixedBlendBatchWriterAvx2(int fixedBlend) {
    return kBatchWriters[static_cast<std::size_t>(fixedBlend)];
}

QuadBatchWriter unblendedBatchWriterAvx2() { return &writeQuadBatch<0, 0, 0, 0>; }

}  // namespace platform::d3d9
