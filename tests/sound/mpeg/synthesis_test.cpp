// The polyphase synthesis against a double-precision direct form of the standard's filter
// (matrixing V = N S, the U and W vectors, window D) with the same truncation, and the PCM
// conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "sound/mpeg/mp3_synthesis.h"

namespace sound::mpeg {
namespace {

// Keeps the 1024-value V vector in double precision and shifts it on each row rather than rotating
// an index through it.
class DirectSynthesis {
public:
    // Takes 32 subband samples and returns 32 PCM samples. V moves up by 64, and the 64 new values
    // are the cosine matrix times the subbands. Each output j sums 16 taps for i from 0 to 7:
    // V[128i + j] times D[64i + j], and V[128i + 96 + j] times D[64i + 32 + j]. This is the U
    // vector taken from V and weighted by D.
    std::vector<int16_t> row(const double* subbands) {
        for (int i = 1023; i >= 64; --i) v_[i] = v_[i - 64];
        for (int i = 0; i < 64; ++i) {
            double sum = 0.0;
            for (int k = 0; k < 32; ++k)
                sum += std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * subbands[k];
            v_[i] = sum;
        }
        std::vector<int16_t> out(32);
        for (int j = 0; j < 32; ++j) {
            double sum = 0.0;
            for (int i = 0; i < 8; ++i) {
                sum += v_[128 * i + j] * mp3SynthesisWindowValue(64 * i + j);
                sum += v_[128 * i + 96 + j] * mp3SynthesisWindowValue(64 * i + 32 + j);
            }
            // The sum is truncated toward zero before conversion, so that both forms cut the
            // fraction the same way.
            out[j] = convertSampleToPcm16(static_cast<float>(std::trunc(sum)));
        }
        return out;
    }

private:
    double v_[1024] = {};
};

// Every state is made the same way: tables built, state cleared, then routines chosen for the
// channel count.
std::unique_ptr<Mp3SynthesisState> makeState(int channels) {
    auto state = std::make_unique<Mp3SynthesisState>();
    state->buildTables();
    state->clear();
    state->chooseRoutines(channels);
    return state;
}

TEST(Mp3Synthesis, MatchesTheDirectFormWithinOneLsb) {
    std::mt19937 random(77);
    std::uniform_real_distribution<float> level(-4000.0f, 4000.0f);
    auto state = makeState(1);
    DirectSynthesis direct;
    int largest = 0;
    for (int frame = 0; frame < 40; ++frame) {
        // Rows are 64 floats apart, but only the first 32 of each are filled, as direct.row reads
        // them. Integer division keeps s 0 to 3 at full level and cuts s 28 to 31 to an eighth.
        std::vector<float> rows(12 * 64, 0.0f);
        for (int r = 0; r < 12; ++r) {
            // Louder low subbands, as in music; some rows silent.
            for (int s = 0; s < 32; ++s)
                rows[64 * r + s] = (r % 5 == 4) ? 0.0f : level(random) / (1 + s / 4);
        }
        std::vector<int16_t> ours(12 * 32);
        // Twelve rows give 12 × 32 mono samples. Both state and direct keep their history across
        // the 40 frames, so every frame also tests what earlier frames left behind.
        state->layer12Routine(*state, rows.data(), reinterpret_cast<uint8_t*>(ours.data()), 12);
        for (int r = 0; r < 12; ++r) {
            double subbands[32];
            for (int s = 0; s < 32; ++s) subbands[s] = rows[64 * r + s];
            const std::vector<int16_t> expected = direct.row(subbands);
            for (int j = 0; j < 32; ++j) {
                const int difference = std::abs(ours[32 * r + j] - expected[j]);
                largest = std::max(largest, difference);
                // The float routine may differ from the double form by at most one step of the
                // 16-bit output.
                ASSERT_LE(difference, 1) << "frame " << frame << " row " << r << " sample " << j;
            }
        }
    }
    EXPECT_LE(largest, 1);
}

TEST(Mp3Synthesis, ZerosGiveExactZeros) {
    auto state = makeState(2);
    std::vector<float> rows(36 * 64, 0.0f);
    // Prefilled with 77 so any sample the routine leaves unwritten shows up. 36 rows of 32 samples
    // for 2 channels is 2304, exactly 36 × 64.
    std::vector<int16_t> out(36 * 64, 77);
    state->layer12Routine(*state, rows.data(), reinterpret_cast<uint8_t*>(out.data()), 36);
    for (int16_t sample : out) ASSERT_EQ(sample, 0);
}

TEST(Mp3Synthesis, TwoChannelLayer3OutputInterleaves) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> level(-3000.0f, 3000.0f);
    std::vector<float> left(18 * 32), right(18 * 32);
    for (float& x : left) x = level(random);
    for (float& x : right) x = level(random);

    auto mono = makeState(1);
    std::vector<int16_t> leftAlone(18 * 32), rightAlone(18 * 32);
    mono->layer3Routine(*mono, left.data(), reinterpret_cast<uint8_t*>(leftAlone.data()), 0);
    // A fresh state for the right channel, so it starts without the left channel's history, as the
    // stereo state does for its second channel.
    mono = makeState(1);
    mono->layer3Routine(*mono, right.data(), reinterpret_cast<uint8_t*>(rightAlone.data()), 0);

    auto stereo = makeState(2);
    std::vector<int16_t> both(18 * 32 * 2);
    stereo->layer3Routine(*stereo, left.data(), reinterpret_cast<uint8_t*>(both.data()), 0);
    // The last argument is the channel. In a two-channel state, channel 0 fills the even samples
    // and channel 1 the odd ones.
    stereo->layer3Routine(*stereo, right.data(), reinterpret_cast<uint8_t*>(both.data()), 1);
    for (int i = 0; i < 18 * 32; ++i) {
        ASSERT_EQ(both[2 * i], leftAlone[i]) << i;
        ASSERT_EQ(both[2 * i + 1], rightAlone[i]) << i;
    }
}

// The eight-wide window pass against the four-wide one, bit for bit: samples and rings, over
// several calls so that the rings wrap, for each routine, with loud rows that saturate.
TEST(Mp3Synthesis, WideWindowPassGivesTheBaselineBits) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    struct Case {
        const char* name;
        int channels;
        bool layer3;
    };
    const Case cases[] = {
        {"layer I/II mono", 1, false},
        {"layer I/II stereo", 2, false},
        {"layer III mono", 1, true},
        {"layer III stereo", 2, true},
    };
    for (const Case& c : cases) {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> level(-40000.0f, 40000.0f);
        auto narrow = makeState(c.channels);
        auto wide = makeState(c.channels);
        narrow->wideWindow = false;
        wide->wideWindow = true;
        // Layer III takes 18 rows per channel, one channel per call, each from its own block of
        // 576 floats. Layer I/II takes 36 rows in one call.
        const int rowCount = c.layer3 ? 18 : 36;
        std::vector<float> rows(rowCount * 64);
        // Both outputs start with the same fill of 5, so samples neither routine writes still
        // compare equal.
        std::vector<int16_t> narrowOut(rowCount * 32 * c.channels, 5);
        std::vector<int16_t> wideOut(narrowOut);
        for (int call = 0; call < 6; ++call) {
            for (float& x : rows) x = level(random);
            for (Mp3SynthesisState* state : {narrow.get(), wide.get()}) {
                auto* out =
                    reinterpret_cast<uint8_t*>((state == wide.get() ? wideOut : narrowOut).data());
                if (!c.layer3) {
                    state->layer12Routine(*state, rows.data(), out, rowCount);
                } else {
                    for (int channel = 0; channel < c.channels; ++channel)
                        state->layer3Routine(*state, rows.data() + 18 * 32 * channel, out, channel);
                }
            }
            ASSERT_EQ(wideOut, narrowOut) << c.name << ", call " << call;
            // synthRing is compared too, so a difference that has not yet reached the samples
            // still fails here.
            ASSERT_EQ(0, std::memcmp(wide->synthRing, narrow->synthRing, sizeof wide->synthRing))
                << c.name << ", call " << call;
        }
    }
}

TEST(Mp3Synthesis, PcmConversionTruncatesAndSaturatesBySign) {
    struct Case {
        float in;
        int16_t out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Truncation is toward zero (-1.9 gives -1). Values past the 16-bit range and infinities
    // saturate by sign, and NaN gives 0.
    const Case cases[] = {
        {0.0f, 0},         {-1.9f, -1},       {1.9f, 1},           {32766.9f, 32766},
        {32767.5f, 32767}, {40000.7f, 32767}, {-40000.7f, -32768}, {-32768.9f, -32768},
        {3.0e9f, 32767},   {-3.0e9f, -32768}, {inf, 32767},        {-inf, -32768},
        {nan, 0}};
    for (const Case& c : cases) EXPECT_EQ(convertSampleToPcm16(c.in), c.out) << c.in;
    // The eight-lane conversion gives the same answers wherever a case sits in its lanes.
    constexpr int kCount = static_cast<int>(std::size(cases));
    // The 13 cases are placed at offsets 0 to 7 in 24 zeroed floats, the last landing at index 19
    // at most. So each case meets every one of the eight lane positions.
    for (int shift = 0; shift < 8; ++shift) {
        float in[24] = {};
        int16_t out[24];
        for (int i = 0; i < kCount; ++i) in[shift + i] = cases[i].in;
        convertSamplesToPcm16(in, out, 24);
        for (int i = 0; i < kCount; ++i) EXPECT_EQ(out[shift + i], cases[i].out) << cases[i].in;
    }
}

TEST(Mp3Synthesis, WindowTableStartsAsTheStandardsRowZero) {
    // Row 0 of the window, D[32m], and the middle taps D[64k + 48].
    const double row0[16] = {0,           -0.000442505, 0.003250122, -0.007003784,
                             0.031082153, -0.078628540, 0.100311279, -0.572036743,
                             1.144989014, 0.572036743,  0.100311279, 0.078628540,
                             0.031082153, 0.007003784,  0.003250122, 0.000442505};
    const double middle[8] = {-0.001586914, -0.023910521, -0.148422241, -0.976852417,
                              0.152206421,  0.000686646,  -0.002227783, 0.000076294};
    // mp3SynthesisWindowValue(n) is read as D[n]: index 32m for row zero, 64k + 48 for the middle
    // taps, each within 1e-8.
    for (int m = 0; m < 16; ++m) EXPECT_NEAR(mp3SynthesisWindowValue(32 * m), row0[m], 1e-8) << m;
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(mp3SynthesisWindowValue(64 * k + 48), middle[k], 1e-8) << k;
}

}  // namespace
}  // namespace sound::mpeg
