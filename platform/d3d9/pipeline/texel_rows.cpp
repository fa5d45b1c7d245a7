/*
 * Writes one row of a mapped texture copy. writeTexelRow picks the copy or saturating-add
 * instantiation, and writeRow walks the mapping's column runs clipped to [left, right). Each run
 * either streams texels straight from the texel row or first gathers them through the column table
 * into a small buffer. Both paths end in writeFour, which ORs in the source alpha, optionally adds
 * the target with per-byte saturation, then ORs in the target alpha.
 */
#include "platform/d3d9/pipeline/texel_rows.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace platform::d3d9 {
namespace {

// target[i] = (texels[i] | sourceAlpha) written as `write` asks, for four pixels.
template <TexelWrite write>
void writeFour(std::uint32_t* target, const std::uint32_t* texels, __m128i sourceAlpha,
               __m128i targetAlpha) {
    // Loads and stores are unaligned, so neither target nor texels needs 16-byte alignment.
    __m128i result =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels)), sourceAlpha);
    // _mm_adds_epu8 saturates each byte on its own: a channel of 0xF0 plus 0x20 gives 0xFF, and no
    // carry spills into the neighbouring channel.
    if constexpr (write == TexelWrite::add)
        result = _mm_adds_epu8(result, _mm_loadu_si128(reinterpret_cast<const __m128i*>(target)));
    // targetAlpha is ORed after the add, so it is set in the result whatever the add produced.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_or_si128(result, targetAlpha));
}

template <TexelWrite write>
void writeTexels(std::uint32_t* target, const std::uint32_t* texels, int count,
                 std::uint32_t sourceAlpha, std::uint32_t targetAlpha) {
    const __m128i source = _mm_set1_epi32(static_cast<int>(sourceAlpha));
    const __m128i result = _mm_set1_epi32(static_cast<int>(targetAlpha));
    int i = 0;
    for (; i + 4 <= count; i += 4) writeFour<write>(target + i, texels + i, source, result);
    if (i == count) return;
    // The last one to three pixels go through a block of four.
    const std::size_t bytes = static_cast<std::size_t>(count - i) * 4;
    // The tail goes through zeroed blocks so the four-wide loads and store stay inside arrays:
    // with count 6, pixels 4 and 5 (8 bytes) are copied in, processed, and only those 8 bytes are
    // written back, leaving pixels past the end untouched.
    std::uint32_t block[4] = {}, blockTexels[4] = {};
    std::memcpy(block, target + i, bytes);
    std::memcpy(blockTexels, texels + i, bytes);
    writeFour<write>(block, blockTexels, source, result);
    std::memcpy(target + i, block, bytes);
}

// Columns that do not read consecutive texels (or read the border) are gathered first.
template <TexelWrite write>
void writeGathered(std::uint32_t* target, const std::uint32_t* texelRow, const int* columns,
                   int count, const TexelLevel& level, std::uint32_t targetAlpha) {
    // The fixed 64-entry buffer bounds stack use for a run of any length; a longer run is written
    // in blocks of 64.
    constexpr int kBlock = 64;
    std::uint32_t gathered[kBlock];
    for (int first = 0; first < count; first += kBlock) {
        const int n = std::min(kBlock, count - first);
        for (int i = 0; i < n; ++i) {
            const int column = columns[first + i];
            // A null texel row (a border row) or a column of -1 yields the border bits, which get
            // no alpha ORed in.
            gathered[i] = texelRow && column >= 0 ? texelRow[column] | level.alpha : level.border;
        }
        // Gathered values already carry level.alpha or are the border, so the source alpha here is
        // 0.
        writeTexels<write>(target + first, gathered, n, 0, targetAlpha);
    }
}

template <TexelWrite write>
void writeRow(std::uint32_t* target, const std::uint32_t* texelRow, const TexelMapping& mapping,
              int left, int right, const TexelLevel& level, std::uint32_t targetAlpha) {
    for (const ColumnRun& run : mapping.runs) {
        const int from = std::max(left, run.left), to = std::min(right, run.right);
        if (from >= to) continue;
        // The column table is indexed from pixels.left, so this points at the entry for the
        // clipped run's first pixel.
        const int* columns = &mapping.columns[static_cast<std::size_t>(from - mapping.pixels.left)];
        // A contiguous run reads columns[0], columns[0]+1, and so on, so the row pointer offset by
        // the first column serves directly; without a texel row the run must go through the gather
        // to get the border.
        if (run.contiguous && texelRow)
            writeTexels<write>(target + from, texelRow + columns[0], to - from, level.alpha,
                               targetAlpha);
        else
            writeGathered<write>(target + from, texelRow, columns, to - from, level, targetAlpha);
    }
}

}  // namespace

void writeTexelRow(std::uint32_t* target, const std::uint32_t* texelRow,
                   const TexelMapping& mapping, int left, int right, const TexelLevel& level,
                   TexelWrite write, std::uint32_t targetAlpha) {
    // The write mode is resolved once per row, keeping the branch out of the per-pixel loops.
    if (write == TexelWrite::add)
        writeRow<TexelWrite::add>(target, texelRow, mapping, left, right, level, targetAlpha);
    else
        writeRow<TexelWrite::copy>(target, texelRow, mapping, left, right, level, targetAlpha);
}

}  // namespace platform::d3d9
