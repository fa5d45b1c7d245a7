// The screen rectangles' row filter: the AVX2 build against the SSE2 build, the same bits over
// random texel rows read stretched, copied, shrunk, mirrored and wrapped, with BORDER texels and
// rows, and over pixel row pairs that mix the same texel rows or different ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d9/kernels/filter_rows.h"

namespace tessera::test {
namespace {

using namespace platform::d3d9;

// How the columns of a case read the texel row.
enum class Reading { stretched, copied, shrunk, mirrored, wrapped, bordered };
// The trials take the readings in turn by trial % 6, so each of the 600 trials' readings comes up
// 100 times.
constexpr Reading kReadings[] = {Reading::stretched, Reading::copied,  Reading::shrunk,
                                 Reading::mirrored,  Reading::wrapped, Reading::bordered};

// One random texel row and, per column, the two texel indices it mixes and the weight between
// them; an index of -1 stands for a BORDER texel, border is set when any column has one, and
// lowest and highest span every index, -1 included.
struct ColumnCase {
    std::vector<std::uint32_t> texels;
    std::vector<int> first, second;
    std::vector<float> weight;
    bool border = false;
    int lowest = 0, highest = 0;
};

// Positions are in 1/64 texel: with start 128 and step 32, column 3 sits at 224, so it mixes
// texels 3 and 4.
ColumnCase makeColumns(Reading reading, int count, std::mt19937& random) {
    ColumnCase c;
    // A row holds 2 to 201 texels, so every case has a second texel to mix with.
    const int size = 2 + static_cast<int>(random() % 200);
    c.texels.resize(static_cast<std::size_t>(size));
    for (std::uint32_t& t : c.texels) t = static_cast<std::uint32_t>(random());
    // A texel position per column in 1/64 of a texel from a random start.
    const int start = static_cast<int>(random() % static_cast<unsigned>(size)) * 64;
    // Stretched columns advance 1 to 40 sixty-fourths (under a texel each), copied ones exactly a
    // texel, shrunk ones 65 to 364, mirrored ones go backwards, and wrapped and bordered ones 1 to
    // 100.
    const int step = reading == Reading::stretched  ? 1 + static_cast<int>(random() % 40)
                     : reading == Reading::copied   ? 64
                     : reading == Reading::shrunk   ? 65 + static_cast<int>(random() % 300)
                     : reading == Reading::mirrored ? -(1 + static_cast<int>(random() % 80))
                                                    : 1 + static_cast<int>(random() % 100);
    for (int x = 0; x < count; ++x) {
        const int position = start + x * step;
        // Floor division, since / truncates toward zero: position -1 gives -((1 + 63) / 64) = -1
        // and -65 gives -2.
        int first = position >= 0 ? position / 64 : -((-position + 63) / 64);
        int second = first + 1;
        if (reading == Reading::wrapped || reading == Reading::mirrored) {
            // The double modulo keeps negative indices in range: with size 10, index -3 gives -3 %
            // 10 = -3, then (-3 + 10) % 10 = 7.
            first = ((first % size) + size) % size;
            second = ((second % size) + size) % size;
        } else if (reading == Reading::bordered) {
            // Start and step are not negative here, so only indices past the right end turn into
            // BORDER texels.
            first = first < size ? first : -1;
            second = second < size ? second : -1;
        } else {
            // Stretched, copied and shrunk columns clamp to the last texel, so they never have a
            // BORDER texel.
            first = std::min(first, size - 1);
            second = std::min(second, size - 1);
        }
        c.first.push_back(first);
        c.second.push_back(second);
        // Weights are k/256 for k from 0 to 256, so both exact 0 and exact 1 come up.
        c.weight.push_back(static_cast<float>(random() % 257) / 256.0f);
        c.border = c.border || first < 0 || second < 0;
    }
    // Both index arrays count, since either may hold the extreme; count is at least 8 in the test,
    // so the iterators dereference elements.
    c.lowest = std::min(*std::min_element(c.first.begin(), c.first.end()),
                        *std::min_element(c.second.begin(), c.second.end()));
    c.highest = std::max(*std::max_element(c.first.begin(), c.first.end()),
                         *std::max_element(c.second.begin(), c.second.end()));
    return c;
}

// Runs one build into four channel planes of count floats each, all prefilled with -1 so that both
// runs start from the same bytes.
std::vector<float> mixAcross(decltype(&mixAcrossSse2) build, const FilterTexelRow& row,
                             const FilterColumns& columns) {
    std::vector<float> out(4 * static_cast<std::size_t>(columns.count), -1.0f);
    float* const rows[4] = {out.data(), out.data() + columns.count, out.data() + 2 * columns.count,
                            out.data() + 3 * columns.count};
    build(row, columns, rows);
    return out;
}

// Compares bits, not values, so NaN outputs and the sign of zero must match too, where == would
// fail on NaN.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(FilterRows, Avx2MixesAcrossAsSse2) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(23);
    for (int trial = 0; trial < 600; ++trial) {
        const Reading reading = kReadings[trial % std::size(kReadings)];
        // Column counts are multiples of 8, from 8 to 320.
        const int count = 8 * (1 + static_cast<int>(random() % 40));
        const ColumnCase c = makeColumns(reading, count, random);
        // Trials 3, 10, 17 and so on pass no texels at all, the row read wholly as BORDER.
        const bool borderRow = trial % 7 == 3;
        // The second word alternates between 0xFF000000 on odd trials and 0 on even ones.
        const FilterTexelRow row{borderRow ? nullptr : c.texels.data(),
                                 trial % 2 ? 0xFF000000u : 0u,
                                 static_cast<std::uint32_t>(random())};
        const FilterColumns columns{c.first.data(), c.second.data(), c.weight.data(), count,
                                    c.border,       c.lowest,        c.highest};
        ASSERT_TRUE(sameBits(mixAcross(mixAcrossSse2, row, columns),
                             mixAcross(mixAcrossAvx2, row, columns)))
            << "trial " << trial << ", reading " << static_cast<int>(reading) << ", " << count
            << " columns";
    }
}

TEST(FilterRows, Avx2MixesDownAsSse2) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(29);
    constexpr int kColumns = 96;
    // Four texel rows of four channels of 96 columns, each value k/255 for k from 0 to 255.
    std::vector<float> storage(4 * 4 * kColumns);
    for (float& v : storage) v = static_cast<float>(random() % 256) / 255.0f;
    // Four mixed texel rows, channel rows of kColumns each.
    const float* channels[4][4];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            channels[r][k] = storage.data() + static_cast<std::size_t>(4 * r + k) * kColumns;
    for (int trial = 0; trial < 400; ++trial) {
        // Both pixel rows on the same texel rows in half the cases.
        const int near0 = static_cast<int>(random() % 4), far0 = static_cast<int>(random() % 4);
        // Even trials give both pixel rows the same near and far texel rows; odd trials draw them
        // apart, though they may still coincide.
        const bool shared = trial % 2 == 0;
        const int near1 = shared ? near0 : static_cast<int>(random() % 4);
        const int far1 = shared ? far0 : static_cast<int>(random() % 4);
        const FilterRowPair pair{{channels[near0], channels[near1]},
                                 {channels[far0], channels[far1]},
                                 {static_cast<float>(random() % 257) / 256.0f,
                                  static_cast<float>(random() % 257) / 256.0f}};
        // The quads start at column 0 to 7 and number 1 to 16, so at most 23 columns are read,
        // well inside the 96.
        const int count = 1 + static_cast<int>(random() % 16);
        const int first = static_cast<int>(random() % 8);
        const int k = trial % 4;
        // Room for one quad more than the largest count; trimming both outputs to the 4 * count
        // floats asked for keeps anything past them out of the comparison.
        std::vector<float> sse2(4 * 17, -1.0f), avx2(4 * 17, -1.0f);
        mixDownSse2(pair, k, first, count, sse2.data());
        mixDownAvx2(pair, k, first, count, avx2.data());
        sse2.resize(4 * static_cast<std::size_t>(count));
        avx2.resize(4 * static_cast<std::size_t>(count));
        ASSERT_TRUE(sameBits(sse2, avx2))
            << "trial " << trial << ": " << count << " quads from " << first;
    }
}

}  // namespace
}  // namespace tessera::test
