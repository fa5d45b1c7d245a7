#pragma once
// What the quad writers share: reading and writing a quad's pixels, the depth test of a quad
// and the blends with writers of their own. Shared by the SSE2 writers (pixel_output.cpp) and
// the AVX2 ones (kernels/pixel_output_avx2.cpp); the functions have internal linkage, so that
// the AVX2 file's copies never stand in for the SSE2 file's.
#include <emmintrin.h>

#include <cstdint>

#include "platform/d3d9/pipeline/pixel_output.h"

namespace platform::d3d9 {

// The blends with a writer of their own: those the effects, sprites and screen passes use,
// each adding the weighted source and destination.
struct FixedBlend {
    DWORD src, dest, srcAlpha, destAlpha;
};

inline constexpr FixedBlend kFixedBlends[] = {
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE},
    {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE},
};
inline constexpr int kFixedBlendCount = sizeof kFixedBlends / sizeof kFixedBlends[0];

// The entry of kFixedBlends that `state` blends with, or -1.
static inline int fixedBlendOf(const OutputState& state) {
    if (!state.blend || state.blendOp != D3DBLENDOP_ADD || state.blendOpAlpha != D3DBLENDOP_ADD)
        return -1;
    for (int i = 0; i < kFixedBlendCount; ++i) {
        const FixedBlend& fixed = kFixedBlends[i];
        if (fixed.src == state.srcBlend && fixed.dest == state.destBlend &&
            fixed.srcAlpha == state.srcBlendAlpha && fixed.destAlpha == state.destBlendAlpha)
            return i;
    }
    return -1;
}

// Pixel p of the quad whose top-left pixel is at `topLeft`.
static inline std::uint32_t* pixelAt(std::uint32_t* topLeft, std::size_t pitch, unsigned p) {
    return topLeft + (p >> 1) * pitch + (p & 1);
}

// Stores the covered pixels of `argb` (alpha set to 0xFF on an opaque target). Only covered
// pixels are written: the others may lie past the target's edge.
static inline void storePixels(const QuadTarget& target, unsigned mask, __m128i argb) {
    if (target.opaque) argb = _mm_or_si128(argb, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    if (mask == 0xF) {
        // Pixels 0 and 1 make the top row, 2 and 3 the bottom one.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target.colour), argb);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target.colour + target.colourPitch),
                         _mm_unpackhi_epi64(argb, argb));
        return;
    }
    alignas(16) std::uint32_t pixels[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels), argb);
    for (unsigned p = 0; p < 4; ++p)
        if (mask & (1u << p)) *pixelAt(target.colour, target.colourPitch, p) = pixels[p];
}

// The covered pixels of the quad at `target`, 0 for the others; a whole quad is two rows of two.
static inline __m128i loadPixels(const QuadTarget& target, unsigned mask) {
    const std::uint32_t* top = target.colour;
    const std::uint32_t* bottom = target.colour + target.colourPitch;
    if (mask == 0xF)
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    const auto at = [&](unsigned p, const std::uint32_t* row) {
        return mask & (1u << p) ? static_cast<int>(row[p & 1]) : 0;
    };
    return _mm_setr_epi32(at(0, top), at(1, top), at(2, bottom), at(3, bottom));
}

// compareValues lane by lane, from the lanes where the value is less than the reference and
// those where it is equal.
static inline __m128i comparison(DWORD function, __m128i less, __m128i equal) {
    const __m128i all = _mm_set1_epi32(-1);
    switch (function) {
    case D3DCMP_NEVER:
        return _mm_setzero_si128();
    case D3DCMP_LESS:
        return less;
    case D3DCMP_EQUAL:
        return equal;
    case D3DCMP_LESSEQUAL:
        return _mm_or_si128(less, equal);
    case D3DCMP_GREATER:
        return _mm_andnot_si128(_mm_or_si128(less, equal), all);
    case D3DCMP_NOTEQUAL:
        return _mm_andnot_si128(equal, all);
    case D3DCMP_GREATEREQUAL:
        return _mm_andnot_si128(less, all);
    default:
        return all;
    }
}

static inline unsigned laneBits(__m128i lanes) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes)));
}

// The depth test (and write) of a quad whose four pixels are all covered, on depths of at most
// 24 bits: quantiseDepth and compareValues lane by lane. Returns the pixels that pass.
static inline unsigned depthTestWholeQuad(const OutputState& state, const QuadTarget& target,
                                          const float* z) {
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    const __m128d scale =
        _mm_set1_pd(static_cast<double>((std::uint32_t{1} << target.depthBits) - 1));
    const __m128d rounding = _mm_set1_pd(4503599627370496.0);  // 2^52, as in quantiseDepth
    const auto quantise = [&](__m128 pair) {
        const __m128d depth = _mm_cvtps_pd(pair);
        // depth > 0 ? min(depth, 1) : 0, NaN reading 0.
        const __m128d clamped = _mm_and_pd(_mm_cmpgt_pd(depth, zero), _mm_min_pd(depth, one));
        return _mm_cvttpd_epi32(
            _mm_sub_pd(_mm_add_pd(_mm_mul_pd(clamped, scale), rounding), rounding));
    };
    const __m128 depths = _mm_loadu_ps(z);
    // Pixels 0, 1 (the top row) and 2, 3 (the bottom one); values below 2^24 compare alike as
    // signed and unsigned.
    const __m128i depth =
        _mm_unpacklo_epi64(quantise(depths), quantise(_mm_movehl_ps(depths, depths)));
    std::uint32_t* top = target.depth;
    std::uint32_t* bottom = target.depth + target.depthPitch;
    const __m128i stored =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    const __m128i pass = comparison(state.depthFunction, _mm_cmplt_epi32(depth, stored),
                                    _mm_cmpeq_epi32(depth, stored));
    if (state.depthWrite) {
        const __m128i written =
            _mm_or_si128(_mm_and_si128(pass, depth), _mm_andnot_si128(pass, stored));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(top), written);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bottom), _mm_unpackhi_epi64(written, written));
    }
    return laneBits(pass);
}

// The depth test (and write, where enabled) of the pixels of `mask` with depths `z`; returns
// those that pass.
static inline unsigned depthTest(const OutputState& state, const QuadTarget& target, const float* z,
                                 unsigned mask) {
    if (mask == 0xF && target.depthBits <= 24) return depthTestWholeQuad(state, target, z);
    for (unsigned p = 0; p < 4; ++p) {
        if (!(mask & (1u << p))) continue;
        std::uint32_t& stored = *pixelAt(target.depth, target.depthPitch, p);
        const std::uint32_t depth = quantiseDepth(z[p], target.depthBits);
        if (!compareValues(state.depthFunction, depth, stored)) {
            mask &= ~(1u << p);
            continue;
        }
        if (state.depthWrite) stored = depth;
    }
    return mask;
}

// The batch writers of the AVX2 build (kernels/pixel_output_avx2.cpp): by kFixedBlends entry,
// and that of the states without blending.
QuadBatchWriter fixedBlendBatchWriterAvx2(int fixedBlend);
QuadBatchWriter unblendedBatchWriterAvx2();

}  // namespace platform::d3d9
