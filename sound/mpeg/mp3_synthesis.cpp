#include "sound/mpeg/mp3_synthesis.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <type_traits>

namespace sound::mpeg {
namespace {

constexpr int kRingMask = kSynthesisRingSize - 1;
constexpr int kMiddleRow = 16 * 16;

// Four rows side by side, row r in lane r: the transform runs on all four at once, each lane
// taking the same operations in the same order as one row alone would.
using Lanes = float __attribute__((vector_size(16)));
constexpr int kLaneCount = 4;

// The unnormalised DCT-II X[m] = sum over k of S[k] cos((2k + 1) m pi / 64), by stages.
// One stage of the recursive DCT: N/2 sums and N/2 scaled differences, each half transformed
// by the next stage, then the even outputs from the sums and each odd output from two
// neighbouring outputs of the differences.
template <int N>
struct Dct {
    static void run(const Lanes* in, const float* cosines, Lanes* out) {
        constexpr int half = N / 2;
        Lanes sums[half];
        Lanes differences[half];
        for (int k = 0; k < half; ++k) {
            const Lanes low = in[k];
            const Lanes high = in[N - 1 - k];
            sums[k] = low + high;
            differences[k] = (low - high) * cosines[k];
        }
        Lanes even[half];
        Lanes odd[half];
        Dct<half>::run(sums, cosines + half, even);
        Dct<half>::run(differences, cosines + half, odd);
        for (int m = 0; m < half - 1; ++m) {
            out[2 * m] = even[m];
            out[2 * m + 1] = odd[m] + odd[m + 1];
        }
        out[N - 2] = even[half - 1];
        out[N - 1] = odd[half - 1];
    }
};

template <>
struct Dct<1> {
    static void run(const Lanes* in, const float*, Lanes* out) { out[0] = in[0]; }
};

// Transforms `count` rows (1 to 4) that begin `rowStride` floats apart, each row's 32 samples
// `inputStride` floats apart; lane r of transformed[m] is output m of row r.
void transformRows(const float* rows, int rowStride, int inputStride, int count,
                   const float* cosines, Lanes* transformed) {
    Lanes samples[32];
    for (int k = 0; k < 32; ++k) {
        for (int r = 0; r < kLaneCount; ++r)
            samples[k][r] = r < count ? rows[r * rowStride + k * inputStride] : 0.0f;
    }
    Dct<32>::run(samples, cosines, transformed);
}

// Writes one row's 32 samples: as they are for one channel, or for two into lane `channel` of
// 32 interleaved frames, keeping the other channel's samples.
void storeRow(const int16_t* pcm, int16_t* frames, int channels, int channel) {
    if (channels == 1) {
        std::memcpy(frames, pcm, 32 * sizeof(int16_t));
        return;
    }
    const __m128i keep = _mm_set1_epi32(channel == 0 ? static_cast<int>(0xFFFF0000u) : 0xFFFF);
    const __m128i shift = _mm_cvtsi32_si128(16 * channel);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 32; i += 8) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcm + i));
        const __m128i halves[2] = {_mm_unpacklo_epi16(samples, zero),
                                   _mm_unpackhi_epi16(samples, zero)};
        for (int h = 0; h < 2; ++h) {
            auto* target = reinterpret_cast<__m128i*>(frames + 2 * i + 8 * h);
            const __m128i kept = _mm_and_si128(_mm_loadu_si128(target), keep);
            _mm_storeu_si128(target, _mm_or_si128(kept, _mm_sll_epi32(halves[h], shift)));
        }
    }
}

// Samples of the window pass side by side, `Width` to a register: 4 in the baseline, 8 where
// the processor has AVX2. Every lane takes the same operations in the same order either way.
using WideLanes = float __attribute__((vector_size(32)));

// Loads of the window pass, into a reference: a function that returned an eight-wide vector
// would have GCC warn of the calling convention for code built without AVX.
template <int Width>
struct WindowVector {
    using Type = std::conditional_t<Width == 4, Lanes, WideLanes>;

    static void load(Type& v, const float* p) { std::memcpy(&v, p, sizeof v); }
    // p[Width - 1], ..., p[0].
    static void loadReversed(Type& v, const float* p) {
        load(v, p);
        if constexpr (Width == 4) {
            v = __builtin_shufflevector(v, v, 3, 2, 1, 0);
        } else {
            v = __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
        }
    }
};

// Puts lane `lane` of a transformed row into the ring at `position` and stores the row's 32
// samples into `frames` of `channels` (storeRow). Each sample's sum runs over k = 0 to 7 in
// order, `Width` samples to a register.
template <int Width>
void windowRow(const Mp3SynthesisState& state, float* ring, int position, const Lanes* transformed,
               int lane, int16_t* frames, int channels, int channel) {
    using Vector = WindowVector<Width>;
    using V = typename Vector::Type;
    constexpr int groups = 16 / Width;
    for (int m = 0; m < 32; ++m) {
        ring[position + m] = transformed[m][lane];
        ring[position + m + kSynthesisRingSize] = transformed[m][lane];
    }
    // Sample j (0 to 15) sums into first, sample 17 + i into last; the sixteenth lane of last
    // has only zero taps (lastTaps[m][15]) and is dropped.
    V first[groups] = {};
    V last[groups] = {};
    float middle = 0.0f;
    for (int k = 0; k < 8; ++k) {
        const float* forward = ring + position + 16 + 64 * k;   // sample j reads forward[j]
        const float* backward = ring + position + 48 + 64 * k;  // sample j reads backward[-j]
        const float* even = state.firstTaps[2 * k];
        const float* odd = state.firstTaps[2 * k + 1];
        const float* down = ring + position + 31 + 64 * k;  // sample 17 + i reads down[-i]
        const float* up = ring + position + 33 + 64 * k;    // ... and up[i]
        const float* downTaps = state.lastTaps[15 - 2 * k];
        const float* upTaps = state.lastTaps[14 - 2 * k];
        for (int g = 0; g < groups; ++g) {
            const int j = Width * g;
            V samples, taps;
            Vector::load(samples, forward + j);
            Vector::load(taps, even + j);
            first[g] = first[g] + samples * taps;
            Vector::loadReversed(samples, backward - j - (Width - 1));
            Vector::load(taps, odd + j);
            first[g] = first[g] - samples * taps;
            Vector::loadReversed(samples, down - j - (Width - 1));
            Vector::load(taps, downTaps + j);
            last[g] = last[g] + samples * taps;
            Vector::load(samples, up + j);
            Vector::load(taps, upTaps + j);
            last[g] = last[g] + samples * taps;
        }
        middle += ring[position + 32 + 64 * k] * state.window[kMiddleRow + k];
    }
    float sums[32];
    std::memcpy(sums, first, sizeof first);
    std::memcpy(sums + 16, last, sizeof last);
    int16_t pcm[33];
    convertSamplesToPcm16(sums, pcm, 16);
    pcm[16] = convertSampleToPcm16(middle);
    convertSamplesToPcm16(sums + 16, pcm + 17, 16);
    storeRow(pcm, frames, channels, channel);
}

int advance(int position) { return (position - 32) & kRingMask; }

// Synthesises `count` rows of one channel (laid out as transformRows reads them) through its
// ring from `position` on into frames of `channels`, 32 frames per row, as storeRow stores
// them. Returns the ring position after the last row.
template <int Width>
int synthesizeRowsBy(const Mp3SynthesisState& state, float* ring, int position, const float* rows,
                     int rowStride, int inputStride, int count, int16_t* frames, int channels,
                     int channel) {
    for (int group = 0; group < count; group += kLaneCount) {
        const int inGroup = count - group < kLaneCount ? count - group : kLaneCount;
        Lanes transformed[32];
        transformRows(rows + group * rowStride, rowStride, inputStride, inGroup, state.cosines,
                      transformed);
        for (int r = 0; r < inGroup; ++r) {
            windowRow<Width>(state, ring, position, transformed, r,
                             frames + 32 * channels * (group + r), channels, channel);
            position = advance(position);
        }
    }
    return position;
}

int synthesizeRowsSse2(const Mp3SynthesisState& state, float* ring, int position, const float* rows,
                       int rowStride, int inputStride, int count, int16_t* frames, int channels,
                       int channel) {
    return synthesizeRowsBy<4>(state, ring, position, rows, rowStride, inputStride, count, frames,
                               channels, channel);
}

__attribute__((target("avx2"), flatten)) int synthesizeRowsAvx2(
    const Mp3SynthesisState& state, float* ring, int position, const float* rows, int rowStride,
    int inputStride, int count, int16_t* frames, int channels, int channel) {
    return synthesizeRowsBy<8>(state, ring, position, rows, rowStride, inputStride, count, frames,
                               channels, channel);
}

int synthesizeRows(const Mp3SynthesisState& state, float* ring, int position, const float* rows,
                   int rowStride, int inputStride, int count, int16_t* frames, int channels,
                   int channel) {
    const auto run = state.wideWindow ? synthesizeRowsAvx2 : synthesizeRowsSse2;
    return run(state, ring, position, rows, rowStride, inputStride, count, frames, channels,
               channel);
}

int16_t* samplesAt(uint8_t* output) { return reinterpret_cast<int16_t*>(output); }

void layer12Mono(Mp3SynthesisState& state, const float* rows, uint8_t* output, int count) {
    state.synthPos[0] = synthesizeRows(state, state.synthRing[0], state.synthPos[0], rows, 64, 1,
                                       count, samplesAt(output), 1, 0);
}

// Both channels advance the one position, each through its own ring.
void layer12Stereo(Mp3SynthesisState& state, const float* rows, uint8_t* output, int count) {
    const int position = state.synthPos[0];
    for (int channel = 0; channel < 2; ++channel) {
        state.synthPos[0] =
            synthesizeRows(state, state.synthRing[channel], position, rows + channel, 64, 2, count,
                           samplesAt(output), 2, channel);
    }
}

void layer3Mono(Mp3SynthesisState& state, const float* hybrid, uint8_t* output, int) {
    state.synthPos[0] = synthesizeRows(state, state.synthRing[0], state.synthPos[0], hybrid, 32, 1,
                                       18, samplesAt(output), 1, 0);
}

void layer3Stereo(Mp3SynthesisState& state, const float* hybrid, uint8_t* output, int channel) {
    state.synthPos[channel] =
        synthesizeRows(state, state.synthRing[channel], state.synthPos[channel], hybrid, 32, 1, 18,
                       samplesAt(output), 2, channel);
}

}  // namespace

void convertSamplesToPcm16(const float* in, int16_t* out, int count) {
    // Not-a-number lanes become 0 through the ordered mask; the bounds clamp, truncation
    // converts, and the saturating pack meets only values already in range.
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    for (int i = 0; i < count; i += 8) {
        __m128 a = _mm_loadu_ps(in + i);
        __m128 b = _mm_loadu_ps(in + i + 4);
        a = _mm_min_ps(_mm_max_ps(_mm_and_ps(a, _mm_cmpord_ps(a, a)), low), high);
        b = _mm_min_ps(_mm_max_ps(_mm_and_ps(b, _mm_cmpord_ps(b, b)), low), high);
        const __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
}

void Mp3SynthesisState::buildTables() {
    int index = 0;
    for (int n = 16; n >= 1; n /= 2) {
        for (int k = 0; k < n; ++k) {
            long double angle = 3.14159265358979323846264338327950288L * (2 * k + 1) / (4 * n);
            cosines[index++] = static_cast<float>(1.0L / (2.0L * std::cos(angle)));
        }
    }
    // The ring holds the transform X itself, so the window taps carry the standard's sign
    // for the samples it sums: w[j][m] = D[32m + j] and the middle taps -D[64k + 48].
    for (int j = 0; j < 16; ++j) {
        for (int m = 0; m < 16; ++m)
            window[16 * j + m] = static_cast<float>(mp3SynthesisWindowValue(32 * m + j));
    }
    for (int k = 0; k < 8; ++k)
        window[kMiddleRow + k] = static_cast<float>(-mp3SynthesisWindowValue(64 * k + 48));
    for (int m = 0; m < 16; ++m) {
        for (int j = 0; j < 16; ++j) {
            firstTaps[m][j] = window[16 * j + m];
            lastTaps[m][j] = j < 15 ? window[16 * (15 - j) + m] : 0.0f;
        }
    }
}

void Mp3SynthesisState::clear() {
    std::memset(synthRing, 0, sizeof(synthRing));
    synthPos[0] = 0;
    synthPos[1] = 0;
}

void Mp3SynthesisState::chooseRoutines(int channels) {
    layer12Routine = channels == 1 ? layer12Mono : layer12Stereo;
    layer3Routine = channels == 1 ? layer3Mono : layer3Stereo;
    wideWindow = __builtin_cpu_supports("avx2") != 0;
}

}  // namespace sound::mpeg
