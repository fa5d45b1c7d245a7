#include "platform/d3d9/pipeline/rect_sampling.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/d3d9/kernels/channel_lanes.h"
#include "platform/d3d9/kernels/filter_rows.h"

namespace platform::d3d9 {
namespace {

// The general path's texel position strays from the exact one by a few units of float rounding
// of its magnitude (interpolation, the perspective division, WRAP's fraction, the scaling to
// texels); a tap is certain only where no position within this margin crosses a texel edge or
// a step of the weights' quantisation. It allows 32 units of rounding of the magnitude and of
// one texel more, twice the margin the texel-centre mapping keeps.
double positionMargin(const AxisPositions& positions, int size) {
    return (static_cast<double>(size) * (positions.largest + 1.0) + 1.0) * 0x1p-19;
}

// The taps of pixels [first, last) along one axis: x = floor(position - 0.5) and x + 1,
// weighted by the fraction quantised to 1/256 (rounded to nearest, as the sampler does).
bool mapFilteredAxis(const AxisEdges& edges, const TexelAxis& axis, int first, int last,
                     std::vector<FilterTap>& taps) {
    AxisPositions positions;
    if (!axisPositions(edges, axis.size, first, positions)) return false;
    // CLAMP and BORDER limit coordinates to [-2, 3] first; WRAP keeps the fraction, exactly
    // only while the coordinates are well within a float's whole numbers.
    const bool limited = axis.address == D3DTADDRESS_WRAP
                             ? positions.largest <= 0x1p20
                             : std::min(edges.atLow, edges.atHigh) >= -2.0f &&
                                   std::max(edges.atLow, edges.atHigh) <= 3.0f;
    if (!limited) return false;
    const double margin = positionMargin(positions, axis.size);
    taps.resize(static_cast<std::size_t>(last - first));
    for (int p = first; p < last; ++p) {
        const double position = positions.at(p - first) - 0.5;
        const double texel = std::floor(position);
        const double fraction = position - texel;
        const double steps = fraction * 256.0;
        if (fraction < margin || 1.0 - fraction < margin ||
            std::fabs(steps - (std::floor(steps) + 0.5)) < margin * 256.0)
            return false;
        const int x = static_cast<int>(texel);
        taps[static_cast<std::size_t>(p - first)] = {
            addressTexel(x, axis), addressTexel(x + 1, axis),
            static_cast<float>(std::floor(steps + 0.5)) / 256.0f};
    }
    return true;
}

// The column taps of one part of a rectangle, a row of lanes each, padded to whole steps of
// eight columns.
struct ColumnTaps {
    std::vector<int> first, second;
    std::vector<float> weight;
    bool border = false;           // some column reads a BORDER texel
    int count = 0;                 // a multiple of eight
    int lowest = 0, highest = -1;  // the least and greatest of the columns' texel indices
};

// The builds of the row work this processor runs.
struct FilterRowBuild {
    decltype(&mixAcrossSse2) mixAcross;
    decltype(&mixDownSse2) mixDown;
};

const FilterRowBuild& filterRowBuild() {
    static const FilterRowBuild build = __builtin_cpu_supports("avx2")
                                            ? FilterRowBuild{mixAcrossAvx2, mixDownAvx2}
                                            : FilterRowBuild{mixAcrossSse2, mixDownSse2};
    return build;
}

// Texel rows mixed across the columns of one part of a rectangle: for each of a few texel rows,
// the columns' left texel plus the difference times their weight, a row of floats a channel.
// A pixel row needs two such rows, a row pair of quads at most four, and neighbouring pairs
// share most of theirs.
class MixedRows {
public:
    MixedRows(const TexelLevel& level, const ColumnTaps& columns)
        : level_(level), columns_(columns) {
        const std::size_t size = static_cast<std::size_t>(kSlots) * 4 * columns.count;
        if (storage().size() < size) storage().resize(size);
    }

    // The channels of texel row `row` (-1 for a BORDER row), mixed.
    const float* const* row(int row) {
        int slot = 0;
        for (int s = 0; s < kSlots; ++s) {
            if (filled_[s] && rows_[s] == row) {
                used_[s] = ++clock_;
                return channels_[s];
            }
            if (used_[s] < used_[slot]) slot = s;
        }
        fill(slot, row);
        used_[slot] = ++clock_;
        return channels_[slot];
    }

private:
    static constexpr int kSlots = 4;

    static std::vector<float>& storage() {
        thread_local std::vector<float> rows;
        return rows;
    }

    void fill(int slot, int row) {
        const int count = columns_.count;
        float* out[4];
        for (int k = 0; k < 4; ++k)
            out[k] = channels_[slot][k] =
                storage().data() + (static_cast<std::size_t>(slot) * 4 + k) * count;
        rows_[slot] = row;
        filled_[slot] = true;
        const std::uint32_t* texels =
            row < 0 ? nullptr
                    : level_.texels +
                          static_cast<std::size_t>(row) * static_cast<std::size_t>(level_.u.size);
        filterRowBuild().mixAcross(
            {texels, level_.alpha, level_.border},
            {columns_.first.data(), columns_.second.data(), columns_.weight.data(), count,
             columns_.border, columns_.lowest, columns_.highest},
            out);
    }

    const TexelLevel& level_;
    const ColumnTaps& columns_;
    int rows_[kSlots] = {};
    bool filled_[kSlots] = {};
    unsigned used_[kSlots] = {};
    unsigned clock_ = 0;
    float* channels_[kSlots][4] = {};
};

// The coverage of each pixel column pair of a part from its even column at or left of it:
// both columns but where an end of the part leaves one out.
void columnMasks(const PixelRect& part, int firstColumn, int quadCount,
                 std::vector<unsigned>& masks) {
    masks.assign(static_cast<std::size_t>(quadCount), 0xFu);
    if (part.left > firstColumn) masks.front() &= 10u;
    if (part.right < firstColumn + 2 * quadCount) masks.back() &= 5u;
}

}  // namespace

void mixAcrossSse2(const FilterTexelRow& row, const FilterColumns& columns,
                   float* const (&out)[4]) {
    // Four columns' texels: straight from the row where no BORDER texel is read.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(row.alpha));
    const auto plain = [&](const int* at) {
        const auto texel = [&](int i) { return static_cast<int>(row.texels[at[i]]); };
        return _mm_or_si128(_mm_setr_epi32(texel(0), texel(1), texel(2), texel(3)), alpha);
    };
    const auto checked = [&](const int* at) {
        const auto bits = [&](int i) {
            return static_cast<int>(row.texels && at[i] >= 0 ? row.texels[at[i]] | row.alpha
                                                             : row.border);
        };
        return _mm_setr_epi32(bits(0), bits(1), bits(2), bits(3));
    };
    const bool anyBorder = !row.texels || columns.border;
    for (int x = 0; x < columns.count; x += 4) {
        const __m128i left = anyBorder ? checked(columns.first + x) : plain(columns.first + x);
        const __m128i right = anyBorder ? checked(columns.second + x) : plain(columns.second + x);
        const ChannelLanes mixed =
            mixLanes(unpackChannels(left), unpackChannels(right), _mm_loadu_ps(columns.weight + x));
        for (int k = 0; k < 4; ++k) _mm_storeu_ps(out[k] + x, mixed.c[k]);
    }
}

void mixDownSse2(const FilterRowPair& rows, int k, int first, int count, float* lanes) {
    const float *near0 = rows.near[0][k], *far0 = rows.far[0][k];
    const float *near1 = rows.near[1][k], *far1 = rows.far[1][k];
    const __m128 weight0 = _mm_set1_ps(rows.weight[0]), weight1 = _mm_set1_ps(rows.weight[1]);
    const auto store = [&](int q, __m128 upper, __m128 lower) {
        _mm_storeu_ps(lanes + 4 * q, _mm_movelh_ps(upper, lower));
        _mm_storeu_ps(lanes + 4 * q + 4, _mm_movehl_ps(lower, upper));
    };
    if (near0 == near1 && far0 == far1) {
        // Both pixel rows mix the same two texel rows: their difference, which mixLane would
        // compute for each, is computed once.
        for (int q = 0; q < count; q += 2) {
            const int x = 2 * (first + q);
            const __m128 near = _mm_loadu_ps(near0 + x);
            const __m128 difference = _mm_sub_ps(_mm_loadu_ps(far0 + x), near);
            store(q, _mm_add_ps(near, _mm_mul_ps(difference, weight0)),
                  _mm_add_ps(near, _mm_mul_ps(difference, weight1)));
        }
        return;
    }
    for (int q = 0; q < count; q += 2) {
        const int x = 2 * (first + q);
        store(q, mixLane(_mm_loadu_ps(near0 + x), _mm_loadu_ps(far0 + x), weight0),
              mixLane(_mm_loadu_ps(near1 + x), _mm_loadu_ps(far1 + x), weight1));
    }
}

bool mapFilteredRectangle(const ScreenRectangle& rectangle, const TexelLevel& level,
                          FilteredRectangle& filtered) {
    const PixelRect& pixels = rectangle.pixels;
    // With rhw 1 the general path's diffuse colour interpolates back to exactly 1: the weights'
    // sum lies within a few units in the last place of 1, where the sum times its reciprocal
    // rounds to 1.
    if (rectangle.rhw != 1.0f || pixels.left >= pixels.right || pixels.top >= pixels.bottom)
        return false;
    filtered.pixels = pixels;
    return mapFilteredAxis(rectangle.u, level.u, pixels.left, pixels.right, filtered.columns) &&
           mapFilteredAxis(rectangle.v, level.v, pixels.top, pixels.bottom, filtered.rows);
}

void sampleFilteredRectangle(const FilteredRectangle& filtered, const TexelLevel& level,
                             const PixelRect& part, bool alphaOne,
                             const FilteredQuadWriter& write) {
    if (part.left >= part.right || part.top >= part.bottom) return;
    // Whole quads from the even column at or left of the part; the columns past either end of
    // the rectangle (their pixels are masked off) read the nearest column's taps.
    const int firstColumn = part.left & ~1;
    const int quadCount = (((part.right + 1) & ~1) - firstColumn) / 2;
    thread_local ColumnTaps columns;
    columns.count = (2 * quadCount + 7) & ~7;
    const std::size_t count = static_cast<std::size_t>(columns.count);
    columns.first.resize(count);
    columns.second.resize(count);
    columns.weight.resize(count);
    columns.border = false;
    const auto tapOf = [](const std::vector<FilterTap>& taps, int index) {
        return taps[static_cast<std::size_t>(
            std::clamp(index, 0, static_cast<int>(taps.size()) - 1))];
    };
    for (std::size_t x = 0; x < count; ++x) {
        const FilterTap tap =
            tapOf(filtered.columns, firstColumn + static_cast<int>(x) - filtered.pixels.left);
        columns.first[x] = tap.first;
        columns.second[x] = tap.second;
        columns.weight[x] = tap.weight;
        columns.border = columns.border || tap.first < 0 || tap.second < 0;
        const int low = std::min(tap.first, tap.second), high = std::max(tap.first, tap.second);
        columns.lowest = x == 0 ? low : std::min(columns.lowest, low);
        columns.highest = x == 0 ? high : std::max(columns.highest, high);
    }
    MixedRows mixed(level, columns);

    thread_local std::vector<unsigned> masks;
    columnMasks(part, firstColumn, quadCount, masks);

    constexpr int kQuads = 16;
    thread_local Quad quads[kQuads];
    alignas(16) float colours[4][4 * kQuads + 4];
    const float* const rows[4] = {colours[0], colours[1], colours[2], colours[3]};
    // Channels mixed row pair by row pair; with `alphaOne`, alpha is 1 throughout.
    const int mixedChannels = alphaOne ? 3 : 4;
    if (alphaOne) std::fill_n(colours[3], 4 * kQuads, 1.0f);
    for (int y = part.top & ~1; y < part.bottom; y += 2) {
        FilterRowPair pair;
        unsigned rowMask = 0;
        for (int r = 0; r < 2; ++r) {
            const FilterTap tap = tapOf(filtered.rows, y + r - filtered.pixels.top);
            pair.near[r] = mixed.row(tap.first);
            pair.far[r] = mixed.row(tap.second);
            pair.weight[r] = tap.weight;
            if (y + r >= part.top && y + r < part.bottom) rowMask |= 3u << (2 * r);
        }
        for (int first = 0; first < quadCount; first += kQuads) {
            const int n = std::min(kQuads, quadCount - first);
            for (int k = 0; k < mixedChannels; ++k)
                filterRowBuild().mixDown(pair, k, first, n, colours[k]);
            for (int q = 0; q < n; ++q) {
                quads[q].x = firstColumn + 2 * (first + q);
                quads[q].y = y;
                quads[q].mask = masks[static_cast<std::size_t>(first + q)] & rowMask;
            }
            write(quads, n, rows);
        }
    }
}

}  // namespace platform::d3d9
