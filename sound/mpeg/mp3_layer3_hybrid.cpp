// Layer III hybrid filterbank: IMDCT of each subband's lines (long blocks or three short
// windows), overlap-add with the previous granule and frequency inversion, into the rows the
// synthesis takes.
#include <algorithm>

#include "sound/mpeg/mp3_decoder.h"
#include "sound/mpeg/mp3_layer3_spectrum.h"

namespace sound::mpeg {
namespace {

// 36-point IMDCT of 18 lines, windowed: z[0..35]. `Columns` (20 or 24) rounds the 18 sums up
// to whole registers of four or eight lanes; the extra columns are zero.
template <int Columns>
void imdctLong(const Mp3Layer3Tables& tables, const float* in, const float* window, float* z) {
    float acc[Columns] = {};
    for (int k = 0; k < 18; ++k) {
        const float x = in[k];
        const float* c = tables.imdctLong[k];
        for (int i = 0; i < Columns; ++i) acc[i] += x * c[i];
    }
    for (int i = 0; i < 9; ++i) {
        z[i] = acc[i] * window[i];
        z[17 - i] = -acc[i] * window[17 - i];
        z[18 + i] = acc[9 + i] * window[18 + i];
        z[35 - i] = acc[9 + i] * window[35 - i];
    }
}

// Three 12-point IMDCTs of the interleaved windows of one subband, overlapped: z[0..35].
void imdctShort(const Mp3Layer3Tables& tables, const float* in, const float* window, float* z) {
    for (int i = 0; i < 36; ++i) z[i] = 0.0f;
    for (int w = 0; w < 3; ++w) {
        float acc[6] = {};
        for (int k = 0; k < 6; ++k) {
            const float x = in[3 * k + w];
            const float* c = tables.imdctShort[k];
            for (int i = 0; i < 6; ++i) acc[i] += x * c[i];
        }
        float y[12];
        for (int i = 0; i < 3; ++i) {
            y[i] = acc[i];
            y[5 - i] = -acc[i];
            y[6 + i] = acc[3 + i];
            y[11 - i] = acc[3 + i];
        }
        float* target = z + 6 + 6 * w;
        for (int i = 0; i < 12; ++i) target[i] += y[i] * window[i];
    }
}

// The filterbank with IMDCT rows of `Columns` (imdctLong).
template <int Columns>
void hybridFilter(Mp3Decoder& decoder, int channel, int slot) {
    Mp3Layer3State& state = decoder.layer3;
    const Mp3Layer3Tables& tables = decoder.layer3Tables;
    const Mp3GranuleChannel& gc = state.granules[slot][channel];
    float* current = state.spectra[channel][slot];
    const float* overlap = state.spectra[channel][slot ^ 1];
    float* hybrid = state.hybrid;

    const int used = std::min(32, (gc.nonzeroLines + 17) / 18);
    const int previous = state.slotLines[channel][slot ^ 1] / 18;
    const int longSubbands = gc.shortBlock ? (gc.mixedBlock ? 2 : 0) : used;
    const float* longWindow = tables.windows[gc.shortBlock ? 0 : gc.blockType];

    float z[36];
    for (int sb = 0; sb < used; ++sb) {
        float* lines = current + 18 * sb;
        if (sb < longSubbands) {
            imdctLong<Columns>(tables, lines, longWindow, z);
        } else {
            imdctShort(tables, lines, tables.windows[2], z);
        }
        const float* previousHalf = overlap + 18 * sb;
        for (int t = 0; t < 18; ++t) {
            hybrid[32 * t + sb] = z[t] + previousHalf[t];
            lines[t] = z[18 + t];
        }
    }
    for (int sb = used; sb < previous; ++sb) {
        const float* previousHalf = overlap + 18 * sb;
        float* lines = current + 18 * sb;
        for (int t = 0; t < 18; ++t) {
            hybrid[32 * t + sb] = previousHalf[t];
            lines[t] = 0.0f;
        }
    }
    const int handled = std::max(used, previous);
    for (int sb = handled; sb < 32; ++sb) {
        for (int t = 0; t < 18; ++t) hybrid[32 * t + sb] = 0.0f;
    }
    state.slotLines[channel][slot] = handled * 18;
    for (int sb = 1; sb < handled; sb += 2) {
        for (int t = 1; t < 18; t += 2) hybrid[32 * t + sb] = -hybrid[32 * t + sb];
    }
}

void hybridFilterSse2(Mp3Decoder& decoder, int channel, int slot) {
    hybridFilter<20>(decoder, channel, slot);
}

// The same operations in the same order on eight lanes: the same results bit for bit.
__attribute__((target("avx2"), flatten)) void hybridFilterAvx2(Mp3Decoder& decoder, int channel,
                                                               int slot) {
    hybridFilter<24>(decoder, channel, slot);
}

}  // namespace

void mp3HybridFilter(Mp3Decoder& decoder, int channel, int slot) {
    const auto run = decoder.layer3.wideKernels ? hybridFilterAvx2 : hybridFilterSse2;
    run(decoder, channel, slot);
}

}  // namespace sound::mpeg
