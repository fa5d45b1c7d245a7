// The AVX2 build of the screen rectangles' row filter: eight columns a step where the SSE2
// build takes four, and four quads where it takes two, with the same operations on each value.
#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "platform/d3d9/kernels/filter_rows.h"
#include "platform/d3d9/kernels/level_lanes_wide.h"

namespace platform::d3d9 {
namespace {

using Lanes = Wide<8>;

// Eight columns' texel bits, as the SSE2 build reads four.
Lanes::U texelBits(const FilterTexelRow& row, const int* at, bool checked) {
    Lanes::U bits;
    for (int i = 0; i < 8; ++i) {
        const bool border = checked && (!row.texels || at[i] < 0);
        bits[i] = border ? row.border : row.texels[at[i]] | row.alpha;
    }
    return bits;
}

// Every lane in [0, 8).
bool withinEight(Lanes::I offsets) {
    return Lanes::all(reinterpret_cast<Lanes::I>(reinterpret_cast<Lanes::U>(offsets) < 8u));
}

// Texels [first, first + count) of the row as channels, a row of `count` + 8 floats each (the
// last eight padding), red, green, blue, alpha one after the other.
void unpackRow(const FilterTexelRow& row, int first, int count, std::vector<float>& channels) {
    const std::size_t stride = static_cast<std::size_t>(count + 8);
    if (channels.size() < 4 * stride) channels.resize(4 * stride);
    for (int i = 0; i < count; i += 8) {
        Lanes::U bits{};
        if (i + 8 <= count)
            bits = Lanes::load(row.texels + first + i);
        else
            for (int j = 0; i + j < count; ++j) bits[j] = row.texels[first + i + j];
        const Lanes::Channels unpacked = Lanes::unpackBits(bits | row.alpha);
        for (int k = 0; k < 4; ++k)
            Lanes::store(channels.data() + static_cast<std::size_t>(k) * stride + i, unpacked.c[k]);
    }
}

}  // namespace

void mixAcrossAvx2(const FilterTexelRow& row, const FilterColumns& columns,
                   float* const (&out)[4]) {
    const bool checked = !row.texels || columns.border;
    // Where the columns read no more texels than there are columns (a row stretched or copied),
    // the texels they read are unpacked once, and each step of eight columns whose texels lie
    // within eight of each other picks its left and right channels from there by permutation.
    const int span = columns.highest - columns.lowest + 1;
    const bool unpackOnce = !checked && span > 0 && span <= columns.count;
    thread_local std::vector<float> unpacked;
    if (unpackOnce) unpackRow(row, columns.lowest, span, unpacked);
    const std::size_t stride = static_cast<std::size_t>(span + 8);
    for (int x = 0; x < columns.count; x += 8) {
        const Lanes::I first = Lanes::load(columns.first + x);
        const Lanes::I second = Lanes::load(columns.second + x);
        const Lanes::F weight = Lanes::load(columns.weight + x);
        Lanes::Channels left, right;
        const int base = std::min(columns.first[x], columns.first[x + 7]);
        const Lanes::I fromBase[2] = {first - base, second - base};
        if (unpackOnce && withinEight(fromBase[0]) && withinEight(fromBase[1])) {
            const float* channels = unpacked.data() + (base - columns.lowest);
            for (int k = 0; k < 4; ++k) {
                const Lanes::F near = Lanes::load(channels + static_cast<std::size_t>(k) * stride);
                left.c[k] = Lanes::permute(near, fromBase[0]);
                right.c[k] = Lanes::permute(near, fromBase[1]);
            }
        } else {
            left = Lanes::unpackBits(texelBits(row, columns.first + x, checked));
            right = Lanes::unpackBits(texelBits(row, columns.second + x, checked));
        }
        const Lanes::Channels mixed = Lanes::mix(left, right, weight);
        for (int k = 0; k < 4; ++k) Lanes::store(out[k] + x, mixed.c[k]);
    }
}

void mixDownAvx2(const FilterRowPair& rows, int k, int first, int count, float* lanes) {
    const float *near0 = rows.near[0][k], *far0 = rows.far[0][k];
    const float *near1 = rows.near[1][k], *far1 = rows.far[1][k];
    const Lanes::F weight0 = Lanes::F{} + rows.weight[0], weight1 = Lanes::F{} + rows.weight[1];
    const bool shared = near0 == near1 && far0 == far1;
    // Pixels x..x + 7 of each row into four quads: the pairs of the upper row and of the lower
    // one interleaved.
    int q = 0;
    for (; q + 4 <= count; q += 4) {
        const int x = 2 * (first + q);
        Lanes::F upper, lower;
        if (shared) {
            const Lanes::F near = Lanes::load(near0 + x);
            const Lanes::F difference = Lanes::load(far0 + x) - near;
            upper = near + difference * weight0;
            lower = near + difference * weight1;
        } else {
            const Lanes::F n0 = Lanes::load(near0 + x), n1 = Lanes::load(near1 + x);
            upper = n0 + (Lanes::load(far0 + x) - n0) * weight0;
            lower = n1 + (Lanes::load(far1 + x) - n1) * weight1;
        }
        const __m256d low = _mm256_unpacklo_pd(_mm256_castps_pd(upper), _mm256_castps_pd(lower));
        const __m256d high = _mm256_unpackhi_pd(_mm256_castps_pd(upper), _mm256_castps_pd(lower));
        _mm256_storeu_pd(reinterpret_cast<double*>(lanes + 4 * q),
                         _mm256_permute2f128_pd(low, high, 0x20));
        _mm256_storeu_pd(reinterpret_cast<double*>(lanes + 4 * q + 8),
                         _mm256_permute2f128_pd(low, high, 0x31));
    }
    if (q < count) mixDownSse2(rows, k, first + q, count - q, lanes + 4 * q);
}

}  // namespace platform::d3d9
