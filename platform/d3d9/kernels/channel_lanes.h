#pragma once
// Four texels' colour channels as the sampler unpacks and mixes them, shared by the four-lane
// kernels and the screen rectangles' row filter so that both keep the one order of operations.
// Everything here has internal linkage: each file, built for its own instruction set, keeps
// its own copy.
#include <emmintrin.h>

namespace platform::d3d9 {
namespace {

struct ChannelLanes {
    __m128 c[4];  // red, green, blue, alpha
};

// The channels of four A8R8G8B8 texels: each byte times 1/255.
ChannelLanes unpackChannels(__m128i bits) {
    const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
    const __m128i byte = _mm_set1_epi32(0xFF);
    const auto channel = [&](__m128i shifted) {
        return _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(shifted, byte)), scale);
    };
    return {{channel(_mm_srli_epi32(bits, 16)), channel(_mm_srli_epi32(bits, 8)), channel(bits),
             channel(_mm_srli_epi32(bits, 24))}};
}

// a plus the difference to b times t, lane by lane.
__m128 mixLane(__m128 a, __m128 b, __m128 t) {
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
}

ChannelLanes mixLanes(const ChannelLanes& a, const ChannelLanes& b, __m128 t) {
    ChannelLanes out;
    for (int k = 0; k < 4; ++k) out.c[k] = mixLane(a.c[k], b.c[k], t);
    return out;
}

}  // namespace
}  // namespace platform::d3d9
