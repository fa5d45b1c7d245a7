#include "platform/d3d9/pipeline/pixel_output.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <utility>

#include "platform/d3d9/pipeline/quad_pixels.h"

namespace platform::d3d9 {
namespace {

// Colours as bytes, lane by lane: clamped to [0, 1] and rounded to nearest. max and min return
// their second operand for NaN, which makes NaN 0; clamped values are never negative, so
// truncation rounds as floor would.
__m128i colourBytes(__m128 channels) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(channels, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// The four pixels' colours as ARGB bytes.
__m128i packArgb(const __m128 (&channel)[4]) {
    return _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(colourBytes(channel[3]), 24),
                     _mm_slli_epi32(colourBytes(channel[0]), 16)),
        _mm_or_si128(_mm_slli_epi32(colourBytes(channel[1]), 8), colourBytes(channel[2])));
}

// std::clamp(v, 0, 1) lane by lane, NaN passing through as it does there: max and min return
// their second operand where the comparison fails, so a NaN v and a -0 (not below 0) come out
// as they went in.
__m128 clampKeepingNaN(__m128 v) {
    return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v));
}

// One channel of four pixels: `s` and `d` the channel, `sa` and `da` the pixels' alphas.
// Always inlined, so that a writer whose blend is fixed at compile time keeps no switch.
[[gnu::always_inline]] inline __m128 blendFactor(DWORD factor, __m128 s, __m128 sa, __m128 d,
                                                 __m128 da) {
    const __m128 one = _mm_set1_ps(1.0f);
    switch (factor) {
    case D3DBLEND_ZERO:
        return _mm_setzero_ps();
    case D3DBLEND_ONE:
        return one;
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return _mm_sub_ps(one, s);
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return _mm_sub_ps(one, sa);
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return _mm_sub_ps(one, da);
    case D3DBLEND_DESTCOLOR:
        return d;
    default:
        return _mm_sub_ps(one, d);  // INVDESTCOLOR
    }
}

[[gnu::always_inline]] inline __m128 blendChannels(DWORD op, DWORD srcFactor, DWORD destFactor,
                                                   __m128 s, __m128 sa, __m128 d, __m128 da) {
    const __m128 source = _mm_mul_ps(s, blendFactor(srcFactor, s, sa, d, da));
    const __m128 dest = _mm_mul_ps(d, blendFactor(destFactor, s, sa, d, da));
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return _mm_sub_ps(source, dest);
    case D3DBLENDOP_REVSUBTRACT:
        return _mm_sub_ps(dest, source);
    case D3DBLENDOP_MIN:
        return _mm_min_ps(d, s);  // the smaller, s when they compare equal or unordered
    case D3DBLENDOP_MAX:
        return _mm_max_ps(d, s);  // the larger, likewise
    default:
        return _mm_add_ps(source, dest);
    }
}

// Byte `shift` / 8 of each lane as a float in [0, 1].
__m128 channelOf(__m128i argb, int shift) {
    const __m128i bytes =
        _mm_and_si128(_mm_srl_epi32(argb, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(0xFF));
    return _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(1.0f / 255.0f));
}

bool inRange(DWORD value, DWORD first, DWORD last) { return value >= first && value <= last; }

// The blend a writer applies: factors and operations fixed at compile time, or with Src 0
// (no factor is 0) those of the state, blending only where it is enabled.
template <DWORD Src, DWORD Dest, DWORD Op, DWORD SrcAlpha, DWORD DestAlpha, DWORD OpAlpha>
void writeQuadBlending(const OutputState& state, const QuadTarget& target,
                       const QuadFragment& fragment) {
    constexpr bool fixed = Src != 0;
    __m128 channel[4];
    for (int k = 0; k < 4; ++k) channel[k] = _mm_loadu_ps(fragment.colour[k]);
    if (state.fog) {
        const __m128 f =
            _mm_min_ps(_mm_max_ps(_mm_loadu_ps(fragment.fog), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128 rest = _mm_sub_ps(_mm_set1_ps(1.0f), f);
        const float fogColour[3] = {state.fogColour.r, state.fogColour.g, state.fogColour.b};
        for (int k = 0; k < 3; ++k)
            channel[k] =
                _mm_add_ps(_mm_mul_ps(channel[k], f), _mm_mul_ps(_mm_set1_ps(fogColour[k]), rest));
    }

    unsigned mask = fragment.mask;
    if (state.alphaTest) {
        // Alpha bytes lie in [0, 255]: signed comparisons order them as unsigned ones would.
        const __m128i alpha = colourBytes(channel[3]);
        const __m128i reference = _mm_set1_epi32(state.alphaReference);
        mask &= laneBits(comparison(state.alphaFunction, _mm_cmplt_epi32(alpha, reference),
                                    _mm_cmpeq_epi32(alpha, reference)));
    }
    if (state.depthTest) mask = depthTest(state, target, fragment.z, mask);
    if (mask == 0) return;

    // A plain write ignores the destination. Only covered pixels are read: the others may lie
    // past the target's edge (they read as 0).
    const __m128i dest =
        !fixed && state.plainWrite ? _mm_setzero_si128() : loadPixels(target, mask);

    if (fixed || state.blend) {
        const __m128 d[4] = {channelOf(dest, 16), channelOf(dest, 8), channelOf(dest, 0),
                             target.opaque ? _mm_set1_ps(1.0f) : channelOf(dest, 24)};
        __m128 s[4];
        for (int k = 0; k < 4; ++k) s[k] = clampKeepingNaN(channel[k]);
        const DWORD src = fixed ? Src : state.srcBlend, destFactor = fixed ? Dest : state.destBlend,
                    op = fixed ? Op : state.blendOp;
        for (int k = 0; k < 3; ++k)
            channel[k] = blendChannels(op, src, destFactor, s[k], s[3], d[k], d[3]);
        channel[3] = blendChannels(
            fixed ? OpAlpha : state.blendOpAlpha, fixed ? SrcAlpha : state.srcBlendAlpha,
            fixed ? DestAlpha : state.destBlendAlpha, s[3], s[3], d[3], d[3]);
    }
    const __m128i argb = packArgb(channel);
    const __m128i keep = _mm_set1_epi32(static_cast<int>(~state.writtenBits));
    __m128i out = _mm_or_si128(_mm_andnot_si128(keep, argb), _mm_and_si128(keep, dest));
    storePixels(target, mask, out);
}

// The writers of kFixedBlends, entry by entry.
template <std::size_t... I>
constexpr std::array<QuadWriter, sizeof...(I)> fixedBlendWriters(std::index_sequence<I...>) {
    return {
        &writeQuadBlending<kFixedBlends[I].src, kFixedBlends[I].dest, D3DBLENDOP_ADD,
                           kFixedBlends[I].srcAlpha, kFixedBlends[I].destAlpha, D3DBLENDOP_ADD>...};
}
constexpr auto kFixedBlendWriters = fixedBlendWriters(std::make_index_sequence<kFixedBlendCount>());

}  // namespace

OutputState::OutputState(const StateStore& s)
    : fog(s.render[D3DRS_FOGENABLE] != FALSE),
      fogColour(colourFromArgb(s.render[D3DRS_FOGCOLOR] | 0xFF000000u)),
      alphaTest(s.render[D3DRS_ALPHATESTENABLE] != FALSE),
      alphaFunction(s.render[D3DRS_ALPHAFUNC]),
      alphaReference(static_cast<std::uint8_t>(s.render[D3DRS_ALPHAREF] & 0xFF)),
      depthTest(s.render[D3DRS_ZENABLE] != D3DZB_FALSE),
      depthWrite(s.render[D3DRS_ZENABLE] != D3DZB_FALSE && s.render[D3DRS_ZWRITEENABLE] != FALSE),
      depthFunction(s.render[D3DRS_ZFUNC]),
      blend(s.render[D3DRS_ALPHABLENDENABLE] != FALSE),
      srcBlend(s.render[D3DRS_SRCBLEND]),
      destBlend(s.render[D3DRS_DESTBLEND]),
      blendOp(s.render[D3DRS_BLENDOP]),
      writeMask(s.render[D3DRS_COLORWRITEENABLE] & 0xF),
      writtenBits((writeMask & 1 ? 0x00FF0000u : 0u) | (writeMask & 2 ? 0x0000FF00u : 0u) |
                  (writeMask & 4 ? 0x000000FFu : 0u) | (writeMask & 8 ? 0xFF000000u : 0u)) {
    const bool separate = s.render[D3DRS_SEPARATEALPHABLENDENABLE] != FALSE;
    srcBlendAlpha = separate ? s.render[D3DRS_SRCBLENDALPHA] : srcBlend;
    destBlendAlpha = separate ? s.render[D3DRS_DESTBLENDALPHA] : destBlend;
    blendOpAlpha = separate ? s.render[D3DRS_BLENDOPALPHA] : blendOp;
    plainWrite = !blend && writeMask == 0xF;
    storesOnly = plainWrite && !fog && !alphaTest && !depthTest;
}

HRESULT validateOutputStates(const StateStore& states) {
    const auto& r = states.render;
    if (r[D3DRS_FILLMODE] != D3DFILL_SOLID || r[D3DRS_SHADEMODE] != D3DSHADE_GOURAUD ||
        r[D3DRS_FOGTABLEMODE] != D3DFOG_NONE || r[D3DRS_STENCILENABLE] != FALSE ||
        r[D3DRS_SCISSORTESTENABLE] != FALSE || r[D3DRS_ZENABLE] == D3DZB_USEW ||
        r[D3DRS_ZENABLE] > D3DZB_USEW || !inRange(r[D3DRS_CULLMODE], D3DCULL_NONE, D3DCULL_CCW) ||
        !inRange(r[D3DRS_ZFUNC], D3DCMP_NEVER, D3DCMP_ALWAYS) ||
        !inRange(r[D3DRS_ALPHAFUNC], D3DCMP_NEVER, D3DCMP_ALWAYS))
        return D3DERR_CONFLICTINGRENDERSTATE;
    for (DWORD factor :
         {r[D3DRS_SRCBLEND], r[D3DRS_DESTBLEND], r[D3DRS_SRCBLENDALPHA], r[D3DRS_DESTBLENDALPHA]})
        if (!inRange(factor, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR))
            return D3DERR_UNSUPPORTEDFACTORVALUE;
    for (DWORD op : {r[D3DRS_BLENDOP], r[D3DRS_BLENDOPALPHA]})
        if (!inRange(op, D3DBLENDOP_ADD, D3DBLENDOP_MAX)) return D3DERR_CONFLICTINGRENDERSTATE;
    return D3D_OK;
}

void writeQuad(const OutputState& state, const QuadTarget& target, const QuadFragment& fragment) {
    writeQuadBlending<0, 0, 0, 0, 0, 0>(state, target, fragment);
}

QuadWriter quadWriterFor(const OutputState& state) {
    const int fixed = fixedBlendOf(state);
    return fixed < 0 ? &writeQuad : kFixedBlendWriters[static_cast<std::size_t>(fixed)];
}

QuadBatchWriter quadBatchWriterFor(const OutputState& state) {
    // Chosen once; an ordinary check rather than an ifunc, which sanitizer builds cannot run.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (!avx2) return nullptr;
    if (!state.blend) return unblendedBatchWriterAvx2();
    const int fixed = fixedBlendOf(state);
    return fixed >= 0 ? fixedBlendBatchWriterAvx2(fixed) : nullptr;
}

void storeQuadColours(const QuadTarget& target, unsigned mask, const float* const rows[4]) {
    if (mask == 0) return;
    const __m128 channel[4] = {_mm_loadu_ps(rows[0]), _mm_loadu_ps(rows[1]), _mm_loadu_ps(rows[2]),
                               _mm_loadu_ps(rows[3])};
    storePixels(target, mask, packArgb(channel));
}

}  // namespace platform::d3d9
