// The layer III filterbank's eight-lane IMDCT against the four-lane one, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sound/mpeg/mp3_decoder.h"
#include "sound/mpeg/mp3_layer3_spectrum.h"

namespace sound::mpeg {
namespace {

// Each block kind over several granules in turn, so that every overlap is one the filter
// wrote; the lines are loud and some subbands silent, as the filter's zero paths need.
TEST(Mp3HybridFilter, WideImdctGivesTheBaselineBits) {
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
        narrow->layer3.wideImdct = false;
        wide->layer3.wideImdct = true;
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
