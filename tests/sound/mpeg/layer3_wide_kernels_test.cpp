// The eight-lane (AVX2) layer III kernels against the baseline ones, bit for bit:
// requantisation and the filterbank's IMDCT.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sound/mpeg/mp3_decoder.h"
#include "sound/mpeg/mp3_layer3_spectrum.h"
#include "sound/mpeg/mp3_layers.h"

namespace sound::mpeg {
namespace {

// A decoder set up for 44.1 kHz MPEG-1 stereo layer III, with the kernels of one width.
std::unique_ptr<Mp3Decoder> layer3Decoder(bool wide) {
    auto decoder = Mp3Decoder::Create();
    Mp3FrameInfo info;
    info.version = 1;
    info.layer = 3;
    info.rateIndex = 0;
    info.channels = 2;
    decoder->streamRate = 44100;
    mp3SetUpLayer3(*decoder, info);
    decoder->layer3.wideKernels = wide;
    return decoder;
}

// Each block kind with values in the power table, beyond it, and silent bands; the lines and
// the band record must match.
TEST(Mp3Layer3WideKernels, RequantizationGivesTheBaselineBits) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    struct Case {
        const char* name;
        int blockType;  // 2: short
        bool mixed;
        bool preflag;
        int largest;    // values up to this magnitude
        int firstLine;  // nonzero values in [firstLine, endLine) only
        int endLine;
    };
    const Case cases[] = {
        {"long, small values", 0, false, false, 31, 0, kGranuleLines},
        {"long, pretab, large values", 0, false, true, 8206, 0, kGranuleLines},
        {"long, one band of eight lines", 0, false, false, 31, 36, 44},
        {"short", 2, false, false, 300, 0, kGranuleLines},
        {"mixed short", 2, true, false, 40, 0, kGranuleLines},
    };
    for (const Case& c : cases) {
        auto narrow = layer3Decoder(false);
        auto wide = layer3Decoder(true);
        std::mt19937 random(9);
        std::uniform_int_distribution<int> value(-c.largest, c.largest);
        std::uniform_int_distribution<int> scalefactor(0, 15);
        int32_t values[kGranuleLines];
        for (int i = 0; i < kGranuleLines; ++i) {
            const bool silent = i < c.firstLine || i >= c.endLine || (i / 24) % 5 == 2;
            values[i] = silent ? 0 : value(random);
        }
        uint8_t scalefactors[kScalefactorSlots];
        for (uint8_t& sf : scalefactors) sf = static_cast<uint8_t>(scalefactor(random));
        for (Mp3Decoder* decoder : {narrow.get(), wide.get()}) {
            Mp3GranuleChannel& gc = decoder->layer3.granules[0][0];
            gc.windowSwitching = c.blockType == 2;
            gc.blockType = c.blockType;
            gc.mixedBlock = c.mixed;
            gc.preflag = c.preflag;
            gc.globalGain = 180;
            gc.scalefacScale = 1;
            gc.subblockGain[1] = 2;
            gc.nonzeroLines = kGranuleLines;
            std::memcpy(gc.scalefactors, scalefactors, sizeof scalefactors);
            std::memcpy(decoder->layer3.huffmanValues[0], values, sizeof values);
            mp3Requantize(*decoder, 0, 0);
        }
        EXPECT_EQ(0, std::memcmp(wide->layer3.spectra[0][0], narrow->layer3.spectra[0][0],
                                 sizeof wide->layer3.spectra[0][0]))
            << c.name;
        EXPECT_EQ(0, std::memcmp(&wide->layer3.granules[0][0], &narrow->layer3.granules[0][0],
                                 sizeof(Mp3GranuleChannel)))
            << c.name;
    }
}

// Each block kind over several granules in turn, so that every overlap is one the filter
// wrote; the lines are loud and some subbands silent, as the filter's zero paths need.
TEST(Mp3Layer3WideKernels, ImdctGivesTheBaselineBits) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    struct Case {
        const char* name;
        int blockType;
        bool shortBlock;
        bool mixed;
        int nonzeroLines;
    };
    const Case cases[] = {
        {"long", 0, false, false, 576}, {"start", 1, false, false, 400},
        {"short", 2, true, false, 576}, {"mixed short", 2, true, true, 300},
        {"stop", 3, false, false, 576}, {"long, few lines", 0, false, false, 40},
    };
    for (const Case& c : cases) {
        auto narrow = Mp3Decoder::Create();
        auto wide = Mp3Decoder::Create();
        narrow->layer3.wideKernels = false;
        wide->layer3.wideKernels = true;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> level(-30000.0f, 30000.0f);
        for (int granule = 0; granule < 4; ++granule) {
            const int slot = granule & 1;
            float lines[kGranuleLines];
            for (int i = 0; i < kGranuleLines; ++i)
                lines[i] = (i / 18) % 7 == 3 || i >= c.nonzeroLines ? 0.0f : level(random);
            for (Mp3Decoder* decoder : {narrow.get(), wide.get()}) {
                Mp3GranuleChannel& gc = decoder->layer3.granules[slot][0];
                gc.blockType = c.blockType;
                gc.shortBlock = c.shortBlock;
                gc.mixedBlock = c.mixed;
                gc.nonzeroLines = c.nonzeroLines;
                std::memcpy(decoder->layer3.spectra[0][slot], lines, sizeof lines);
                mp3HybridFilter(*decoder, 0, slot);
            }
            ASSERT_EQ(0, std::memcmp(wide->layer3.hybrid, narrow->layer3.hybrid,
                                     sizeof wide->layer3.hybrid))
                << c.name << ", granule " << granule;
            ASSERT_EQ(0, std::memcmp(wide->layer3.spectra, narrow->layer3.spectra,
                                     sizeof wide->layer3.spectra))
                << c.name << ", granule " << granule;
        }
    }
}

}  // namespace
}  // namespace sound::mpeg
