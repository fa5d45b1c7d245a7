// Layer III spectral steps: requantisation with short-block reordering, M/S and intensity
// stereo and antialias butterflies; the hybrid filterbank that follows is in
// mp3_layer3_hybrid.cpp.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/mpeg/mp3_decoder.h"
#include "sound/mpeg/mp3_layer3_bands.h"
#include "sound/mpeg/mp3_layer3_spectrum.h"

namespace sound::mpeg {
namespace {

// Values from -32 to 31 come from the table at x + 32. Any larger magnitude computes x times the
// cube root of |x| in long double and rounds once to float, which is the same expression the table
// was built from (for example x = 40 gives 40 · cbrt(40)).
float powerOf(const float* table, int32_t x) {
    if (x >= -32 && x < 32) return table[x + 32];
    const long double magnitude = std::cbrt(static_cast<long double>(std::abs(x)));
    return static_cast<float>(magnitude * x);
}

// Requantises the lines [start, end) of one band: out = x |x|^(1/3) * factor. Returns a value
// that is nonzero when any line is.
int32_t requantizeBand(const float* power, const int32_t* values, float* out, int start, int end,
                       float factor) {
    // ORing the raw values gives a result that is nonzero exactly when some line is nonzero,
    // without any test in the loop.
    int32_t any = 0;
    for (int i = start; i < end; ++i) {
        const int32_t x = values[i];
        out[i] = powerOf(power, x) * factor;  // zero stays zero
        any |= x;
    }
    return any;
}

// The same, eight lines at a time while all eight are in the power table: each line takes the
// same table entry and the same one multiplication. The lines from a group with a larger value
// on are left to requantizeBand.
__attribute__((target("avx2"))) int32_t requantizeBandAvx2(const float* power,
                                                           const int32_t* values, float* out,
                                                           int start, int end, float factor) {
    // Adding 32 turns each value into its power-table index. A value of -1 gives index 31, and a
    // value of 32 gives index 64, which falls outside the table.
    const __m256i offset = _mm256_set1_epi32(32);
    const __m256i lastIndex = _mm256_set1_epi32(63);
    const __m256 scale = _mm256_set1_ps(factor);
    __m256i any = _mm256_setzero_si256();
    int i = start;
    for (; i + 8 <= end; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
        const __m256i index = _mm256_add_epi32(x, offset);
        // Indices 0 to 63 are unchanged by an unsigned minimum with 63; any other is not.
        const __m256i inTable = _mm256_cmpeq_epi32(_mm256_min_epu32(index, lastIndex), index);
        // A single out-of-range lane stops the vector loop at the start of its group. From there
        // requantizeBand handles every remaining line of the band, including later groups that
        // would have fit.
        if (_mm256_movemask_ps(_mm256_castsi256_ps(inTable)) != 0xFF) break;
        // The gather scale of 4 is the byte size of one float entry.
        const __m256 magnitude = _mm256_i32gather_ps(power, index, 4);
        _mm256_storeu_ps(out + i, _mm256_mul_ps(magnitude, scale));
        any = _mm256_or_si256(any, x);
    }
    // testz returns 1 only when every bit of `any` is zero. The vector part therefore contributes
    // 1 exactly when some gathered value was nonzero.
    const int32_t anyWide = _mm256_testz_si256(any, any) ? 0 : 1;
    return anyWide | requantizeBand(power, values, out, i, end, factor);
}

int longBandStart(const Mp3Layer3State& state, int band) {
    return band ? state.longBandEnd[band - 1] : 0;
}
// Short bands start at the previous band's shortBandEnd. These ends count the lines of all three
// windows, so the start is an offset into the interleaved spectrum.
int shortBandStart(const Mp3Layer3State& state, int band) {
    return band ? state.shortBandEnd[band - 1] : 0;
}

}  // namespace

void mp3Requantize(Mp3Decoder& decoder, int channel, int slot) {
    Mp3Layer3State& state = decoder.layer3;
    const Mp3Layer3Tables& tables = decoder.layer3Tables;
    Mp3GranuleChannel& gc = state.granules[slot][channel];
    const int32_t* values = state.huffmanValues[channel];
    float* out = state.spectra[channel][slot];

    const bool shortBlock = gc.isShortBlock();
    // This sets the band record. Long blocks get 22 long bands with short bands from 12, so the
    // short loop never runs. Pure short blocks get no long bands. Mixed blocks get mixedLongBands
    // long bands and short bands from 3.
    gc.shortBlock = shortBlock ? 1 : 0;
    gc.blockType = gc.windowSwitching ? gc.blockType : 0;
    gc.longBandCount = shortBlock ? (gc.mixedBlock ? state.mixedLongBands : 0) : 22;
    gc.firstShortBand = shortBlock ? (gc.mixedBlock ? 3 : 0) : 12;
    gc.lastNonzeroBand = 0;
    gc.lastNonzeroShort[0] = gc.lastNonzeroShort[1] = gc.lastNonzeroShort[2] = 0;

    const int nonzeroLines = gc.nonzeroLines;
    // The table holds 2^((i - 156) / 4), so this is 2^((globalGain - 150) / 4). A globalGain of
    // 150 reads gain[156] = 1.
    const float gain = tables.gain[gc.globalGain + 6];
    const int scale = gc.scalefacScale;
    const auto requantizeLongBand = state.wideKernels ? requantizeBandAvx2 : requantizeBand;
    int handled = 0;
    // The loop stops once the band ends reach nonzeroLines. handled is always a band end, so it
    // can pass nonzeroLines by the rest of the last band.
    for (int band = 0; band < gc.longBandCount && handled < nonzeroLines; ++band) {
        const int pretab = gc.preflag ? kPretab[band] : 0;
        // The multiplier is 2^(-(pretab + sf)(scale + 1) / 2). With scale 0, no pretab and sf 2,
        // that is 2^-1 = 0.5.
        const float factor = gain * tables.scaleMultipliers[scale][pretab][gc.scalefactors[band]];
        const int end = state.longBandEnd[band];
        // lastNonzeroBand ends up as the highest long band that has a nonzero line. It stays 0
        // when there is none.
        if (requantizeLongBand(tables.power, values, out, longBandStart(state, band), end, factor))
            gc.lastNonzeroBand = band;
        handled = end;
    }
    if (!shortBlock) {
        std::memset(out + handled, 0, sizeof(float) * static_cast<size_t>(kGranuleLines - handled));
        return;
    }

    const int shortStart = handled;
    for (int band = gc.firstShortBand; band < 13 && handled < nonzeroLines; ++band) {
        const int start = shortBandStart(state, band);
        const int width = state.shortBandWidth[band];
        for (int w = 0; w < 3; ++w) {
            // Each short window has its own factor: subblock gain 2^(-2k), times its scalefactor
            // from slot 23 + 13w + band, with no pretab.
            const float factor =
                gain * tables.subblockGain[gc.subblockGain[w]] *
                tables.scaleMultipliers[scale][0][gc.scalefactors[23 + 13 * w + band]];
            // In the coded order, the band's lines of window w are contiguous, one window after
            // another.
            const int32_t* in = values + start + w * width;
            float* reordered = state.scratch + start + w;
            bool nonzero = false;
            for (int k = 0; k < width; ++k) {
                const int32_t x = in[k];
                reordered[3 * k] = x ? powerOf(tables.power, x) * factor : 0.0f;
                nonzero |= x != 0;
            }
            // lastNonzeroShort[w] is the highest short band holding a nonzero line in window w, or
            // 0 if none does.
            if (nonzero) gc.lastNonzeroShort[w] = band;
        }
        // handled becomes the band's interleaved end, which covers all three windows.
        handled = state.shortBandEnd[band];
    }
    // The reordered short region is copied from scratch into the spectrum over [shortStart,
    // handled).
    std::memcpy(out + shortStart, state.scratch + shortStart,
                sizeof(float) * static_cast<size_t>(handled - shortStart));
    std::memset(out + handled, 0, sizeof(float) * static_cast<size_t>(kGranuleLines - handled));
    // nonzeroLines is widened to the end of the last short band handled.
    gc.nonzeroLines = handled;
    // For short blocks, lastNonzeroBand is replaced by the largest per-window value. Any long-band
    // value from the mixed part is dropped.
    gc.lastNonzeroBand =
        std::max({gc.lastNonzeroShort[0], gc.lastNonzeroShort[1], gc.lastNonzeroShort[2]});
}

namespace {

// The (left, right) factors of one intensity position.
struct IntensityRatio {
    float left;
    float right;
};

// The intensity position is the right channel's scalefactor in the given slot. MPEG-1 clamps it to
// 7, and M/S frames read the second half of the table. LSF streams index the ratio block that
// starts at intensityBlockStart for the slot.
IntensityRatio intensityRatio(const Mp3Decoder& decoder, const Mp3GranuleChannel& right,
                              int slotIndex, bool midSide) {
    const Mp3Layer3Tables& tables = decoder.layer3Tables;
    const int position = right.scalefactors[slotIndex];
    if (decoder.layer3.lsf) {
        const float* ratio =
            tables.lsfIntensityRatios[right.intensityScale][midSide ? 1 : 0]
                                     [right.intensityBlockStart[slotIndex] + position];
        return {ratio[0], ratio[1]};
    }
    const float* ratio = tables.intensityRatios[(midSide ? 8 : 0) + std::min(position, 7)];
    return {ratio[0], ratio[1]};
}

void applyIntensity(Mp3Decoder& decoder, int slot, bool midSide) {
    Mp3Layer3State& state = decoder.layer3;
    const Mp3GranuleChannel& leftInfo = state.granules[slot][0];
    const Mp3GranuleChannel& rightInfo = state.granules[slot][1];
    float* left = state.spectra[0][slot];
    float* right = state.spectra[1][slot];
    const int leftLines = leftInfo.nonzeroLines;

    // Long blocks use the long bands above the right channel's last nonzero band, up to band 20.
    // The walk stops at the first band that starts at or past the left channel's nonzeroLines.
    if (!rightInfo.shortBlock) {
        for (int band = rightInfo.lastNonzeroBand + 1; band <= 20; ++band) {
            const int start = longBandStart(state, band);
            if (start >= leftLines) break;
            const IntensityRatio ratio = intensityRatio(decoder, rightInfo, band, midSide);
            for (int i = start; i < state.longBandEnd[band]; ++i) {
                const float v = left[i];
                left[i] = v * ratio.left;
                // Both outputs are scaled from the left value, which replaces whatever the right
                // line held.
                right[i] = v * ratio.right;
            }
        }
        return;
    }
    for (int w = 0; w < 3; ++w) {
        // LSF streams use each window's own last nonzero band. MPEG-1 uses the largest over the
        // windows for all three, and never starts below firstShortBand.
        const int last = state.lsf ? rightInfo.lastNonzeroShort[w] : rightInfo.lastNonzeroBand;
        for (int band = std::max(last + 1, rightInfo.firstShortBand); band <= 11; ++band) {
            const int start = shortBandStart(state, band);
            if (start >= leftLines) break;
            const IntensityRatio ratio =
                intensityRatio(decoder, rightInfo, 23 + 13 * w + band, midSide);
            for (int k = 0; k < state.shortBandWidth[band]; ++k) {
                // Short lines are interleaved, so line k of window w sits at start + 3k + w.
                const int i = start + 3 * k + w;
                const float v = left[i];
                left[i] = v * ratio.left;
                right[i] = v * ratio.right;
            }
        }
    }
}

}  // namespace

void mp3ProcessStereo(Mp3Decoder& decoder, int slot, bool midSide, bool intensity) {
    Mp3Layer3State& state = decoder.layer3;
    Mp3GranuleChannel& leftInfo = state.granules[slot][0];
    Mp3GranuleChannel& rightInfo = state.granules[slot][1];
    // Both channels leave with this larger count, so later stages treat the same number of lines
    // in each.
    const int larger = std::max(leftInfo.nonzeroLines, rightInfo.nonzeroLines);
    if (midSide) {
        int end = larger;
        if (intensity) {
            // With intensity stereo, M/S stops at the end of the right channel's last nonzero
            // band. That band end is taken from the short or long ends to match the right
            // channel's block type.
            end = rightInfo.shortBlock ? state.shortBandEnd[rightInfo.lastNonzeroBand]
                                       : state.longBandEnd[rightInfo.lastNonzeroBand];
        }
        float* left = state.spectra[0][slot];
        float* right = state.spectra[1][slot];
        for (int i = 0; i < end; ++i) {
            const float mid = left[i];
            const float side = right[i];
            // left becomes mid + side and right becomes mid - side, with no further scaling here.
            left[i] = mid + side;
            right[i] = mid - side;
        }
    }
    if (intensity) applyIntensity(decoder, slot, midSide);
    leftInfo.nonzeroLines = larger;
    rightInfo.nonzeroLines = larger;
}

void mp3Antialias(Mp3Decoder& decoder, int channel, int slot) {
    Mp3Layer3State& state = decoder.layer3;
    const Mp3Layer3Tables& tables = decoder.layer3Tables;
    Mp3GranuleChannel& gc = state.granules[slot][channel];
    // Pure short blocks get no antialiasing. Mixed short blocks get only the boundary between
    // subbands 0 and 1.
    if (gc.shortBlock && !gc.mixedBlock) return;
    const int boundaries =
        gc.mixedBlock && gc.shortBlock ? 1 : std::min(31, (gc.nonzeroLines + 7) / 18);
    float* x = state.spectra[channel][slot];
    // Butterfly i joins line 18 sb - 1 - i below a boundary with line 18 sb + i above it; four
    // butterflies to a register, the lines below read and written in reverse.
    const auto reverse = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); };
    for (int sb = 1; sb <= boundaries; ++sb) {
        for (int i = 0; i < 8; i += 4) {
            float* lower = x + 18 * sb - 4 - i;
            float* upper = x + 18 * sb + i;
            const __m128 low = reverse(_mm_loadu_ps(lower));
            const __m128 high = _mm_loadu_ps(upper);
            const __m128 cs = _mm_loadu_ps(tables.antialiasCs + i);
            const __m128 ca = _mm_loadu_ps(tables.antialiasCa + i);
            // The lower line becomes low·cs - high·ca and the upper line becomes high·cs + low·ca,
            // with four coefficients per step.
            _mm_storeu_ps(lower, reverse(_mm_sub_ps(_mm_mul_ps(low, cs), _mm_mul_ps(high, ca))));
            _mm_storeu_ps(upper, _mm_add_ps(_mm_mul_ps(high, cs), _mm_mul_ps(low, ca)));
        }
    }
    // The butterflies write up to 8 lines above the last boundary, so the count grows to cover
    // them. With 29 lines and 2 boundaries it becomes 44.
    gc.nonzeroLines = std::max(gc.nonzeroLines, 18 * boundaries + 8);
}

}  // namespace sound::mpeg
