// The demo's generated files, read back the way the runtime reads them: the effect group names
// sounds that exist, the music's two parts can be joined into one stream, and the pictures have
// the sizes and transparency the scripts rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "sound/DWave.h"
#include "sound/LSeGroupFile.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/golden_image.h"

namespace tessera::test {
namespace {

std::string madeFile(const std::string& name) {
    const char* dir = std::getenv("TESSERA_DEMO_MADE_DIR");
    return std::string(dir ? dir : "") + "/" + name;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct OpenedSound {
    mirel::DWave wave;
    mirel::DFile file;
    bool open = false;
    double seconds() const {
        return static_cast<double>(wave.GetPcmTotal()) / wave.GetPcmFormat().nAvgBytesPerSec;
    }
};

void openSound(OpenedSound& sound, const std::string& name) {
    const std::string bytes = readBytes(madeFile(name));
    ASSERT_FALSE(bytes.empty()) << name;
    sound.open = openWave(sound.wave, sound.file, bytes, name.c_str());
    ASSERT_TRUE(sound.open) << name;
}

TEST(DemoAssets, EffectGroupNamesThreeShortSoundsThatExist) {
    const std::string text = readBytes(madeFile("menu/seList.prp"));
    const mirel::LSeGroupFile group = mirel::LSeParseGroupFile(text.c_str());
    ASSERT_EQ(group.effects.size(), 3u);
    const char* names[] = {"move", "decide", "back"};
    for (size_t i = 0; i < 3; ++i) {
        const mirel::LSeEffectSettings& effect = group.effects[i];
        EXPECT_STREQ(effect.name, names[i]);
        EXPECT_EQ(effect.count, 2u) << names[i];
        EXPECT_EQ(effect.flags, 0u) << names[i] << " plays in 2D";
        OpenedSound sound;
        openSound(sound, std::string("menu/") + names[i] + ".wav");
        EXPECT_EQ(sound.wave.GetKind(), 0u) << names[i] << " is plain PCM";
        EXPECT_EQ(sound.wave.GetPcmFormat().wBitsPerSample, 16) << names[i];
        EXPECT_GT(sound.seconds(), 0.05) << names[i];
        EXPECT_LT(sound.seconds(), 0.5) << names[i];
    }
}

TEST(DemoAssets, MusicIntroAndLoopShareOneFormat) {
    OpenedSound intro, loop;
    openSound(intro, "menu/intro.ogg");
    openSound(loop, "menu/loop.ogg");
    ASSERT_EQ(intro.wave.GetKind(), mirel::DWave::kVorbis);
    ASSERT_EQ(loop.wave.GetKind(), mirel::DWave::kVorbis);
    const auto& a = intro.wave.GetPcmFormat();
    const auto& b = loop.wave.GetPcmFormat();
    // The stream leaves out a part whose format differs from the first one's.
    EXPECT_EQ(a.nChannels, b.nChannels);
    EXPECT_EQ(a.nSamplesPerSec, b.nSamplesPerSec);
    EXPECT_EQ(a.wBitsPerSample, b.wBitsPerSample);
    EXPECT_NEAR(intro.seconds(), 2.0, 0.01);
    EXPECT_NEAR(loop.seconds(), 8.0, 0.01);
}

TEST(DemoAssets, PicturesAreSquareTexturesAndFramesKeepTheirAlpha) {
    struct Case {
        const char* name;
        uint32_t size;
    } cases[] = {{"start/splash.png", 512}, {"menu/title.png", 512}, {"menu/frames.png", 256}};
    for (const Case& c : cases) {
        const auto frame = readFrame(madeFile(c.name));
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->width, c.size) << c.name;
        EXPECT_EQ(frame->height, c.size) << c.name;
    }
    const auto frames = readFrame(madeFile("menu/frames.png"));
    ASSERT_TRUE(frames);
    auto alphaAt = [&](uint32_t x, uint32_t y) { return frames->argb[y * 256 + x] >> 24; };
    EXPECT_EQ(alphaAt(200, 200), 0u) << "transparent ground";
    EXPECT_EQ(alphaAt(0, 0), 0u) << "outside the panel's rounded corner";
    EXPECT_NEAR(alphaAt(128, 64), 199u, 2u) << "the panel's translucent middle";
    // The fade cover stretches (88, 144, 16, 16) 40 times with filtering: the block is white
    // 8 pixels beyond that cell on every side.
    for (uint32_t y = 136; y < 168; ++y)
        for (uint32_t x = 80; x < 112; ++x)
            ASSERT_EQ(frames->argb[y * 256 + x], 0xFFFFFFFFu) << "fade block " << x << "," << y;
    // The gutters between the cells stay transparent, so no cell's filtered edge shows a
    // neighbour (a line beside a sparkle).
    for (uint32_t y = 128; y < 176; ++y) {
        for (uint32_t x = 0; x < 120; ++x) {
            const bool inCell =
                y >= 136 && y < 168 && (x < 32 || (x >= 40 && x < 72) || (x >= 80 && x < 112));
            if (!inCell) {
                EXPECT_EQ(alphaAt(x, y), 0u) << x << "," << y;
            }
        }
    }
}

// Textures take their alpha from a grey picture beside them ("_a"), never from the colour
// picture's own alpha: the yard's shadow is black, and its alpha picture a soft disc.
TEST(DemoAssets, TheYardsShadowKeepsItsAlphaInThePictureBesideIt) {
    const auto colour = readFrame(madeFile("yard/sys/shadow.png"));
    const auto alpha = readFrame(madeFile("yard/sys/shadow_a.png"));
    ASSERT_TRUE(colour && alpha);
    ASSERT_EQ(colour->width, 64u);
    ASSERT_EQ(alpha->width, colour->width);
    ASSERT_EQ(alpha->height, colour->height);
    for (const uint32_t pixel : colour->argb) ASSERT_EQ(pixel, 0xFF000000u);
    const auto at = [&](uint32_t x, uint32_t y) { return alpha->argb[y * 64 + x]; };
    for (const uint32_t pixel : alpha->argb) {
        const uint32_t grey = pixel & 0xFF;
        ASSERT_EQ(pixel, 0xFF000000u | grey << 16 | grey << 8 | grey);
    }
    EXPECT_NEAR(at(32, 32) & 0xFF, 178u, 3u) << "dark in the middle";
    EXPECT_EQ(at(0, 0) & 0xFF, 0u) << "nothing at the corners";
    EXPECT_EQ(at(32, 0) & 0xFF, 0u) << "nothing at the edge";
    EXPECT_GT(at(32, 32) & 0xFF, at(32, 20) & 0xFF) << "fading outward";
    EXPECT_GT(at(32, 20) & 0xFF, at(32, 8) & 0xFF) << "fading outward";
}

}  // namespace
}  // namespace tessera::test
