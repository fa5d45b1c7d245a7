#pragma once
// The row work of filtering screen rectangles (pipeline/rect_sampling.cpp): a texel row mixed
// across the columns of a part, and two such rows mixed down for a pixel row pair. Each comes
// in an SSE2 build and an AVX2 build that do the same operations on the same values in the
// same order, so they give the same bits; the filter calls the AVX2 build where the processor
// has it.
#include <cstdint>

namespace platform::d3d9 {

// The columns of a part: each column's two texel indices in a row (-1 for a BORDER texel) and
// the second's weight, `count` of them, a multiple of eight.
struct FilterColumns {
    const int* first;
    const int* second;
    const float* weight;
    int count;
    bool border;          // some column reads a BORDER texel
    int lowest, highest;  // the least and greatest of the indices
};

// One texel row: its texels (null for a BORDER row), the bits ORed into every texel read and
// the bits of a BORDER texel.
struct FilterTexelRow {
    const std::uint32_t* texels;
    std::uint32_t alpha, border;
};

// Each column's first texel plus the difference to its second times its weight, channel k
// (red, green, blue, alpha) into out[k][0..count).
void mixAcrossSse2(const FilterTexelRow& row, const FilterColumns& columns, float* const (&out)[4]);
void mixAcrossAvx2(const FilterTexelRow& row, const FilterColumns& columns, float* const (&out)[4]);

// A pixel row pair: for each pixel row the channel rows of its two mixed texel rows and the
// second's weight.
struct FilterRowPair {
    const float* const* near[2];
    const float* const* far[2];
    float weight[2];
};

// Channel k of quads [0, count) from column 2 * first: each pixel the near row plus the
// difference to the far one times the row's weight, pixels x and x + 1 of the upper row, then
// of the lower one, quad after quad into lanes[0..4 * count) (up to four lanes more are
// written when count is odd). Columns up to 2 * (first + count) + 2 are read.
void mixDownSse2(const FilterRowPair& rows, int k, int first, int count, float* lanes);
void mixDownAvx2(const FilterRowPair& rows, int k, int first, int count, float* lanes);

}  // namespace platform::d3d9
