// Every request kind over the test scene at 160 × 120, against golden frames that were looked
// at: glows around the bright block and bars, the blurred diffuse look, the three colourings,
// the zoom blur toward the centre, the shimmer's distortion and the double noise's channels
// pulled apart within its brightness limits.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/render3d/posteffect/posteffect_fixture.h"
#include "tests/support/golden_image.h"

namespace tessera::test {
namespace {

using PostEffectGolden = PostEffectTest;

// Four level and alpha pairs shared by the bright, diffuse and alpha bloom cases; every level is
// at most 7, so none is clamped when it is stored.
const POSTEFFECT_LEVEL kGlow[4] = {{0, 0.6f}, {2, 0.5f}, {4, 0.5f}, {6, 0.5f}};

TEST_F(PostEffectGolden, EveryKindOverTheTestScene) {
    start(160, 120);
    addNoise(u"noise0", 16, 16, 11);
    addNoise(u"noise1", 16, 16, 23);
    // The levels start value-initialised and are filled by the memcpy calls below, which copy all
    // four entries of kGlow, so each levels array must hold exactly four POSTEFFECT_LEVEL.
    POSTEFFECT_BRIGHT_PARAMS bright{0.6f, {}};
    POSTEFFECT_BIAS_PARAMS diffuse{{}, 0.1f};
    POSTEFFECT_LEVEL_PARAMS alpha{};
    std::memcpy(bright.levels, kGlow, sizeof kGlow);
    std::memcpy(diffuse.levels, kGlow, sizeof kGlow);
    std::memcpy(alpha.levels, kGlow, sizeof kGlow);
    // Names the noise0 texture registered above; a request whose noise texture cannot be had is
    // refused, so the addNoise calls must come first.
    const POSTEFFECT_SHIMMER_PARAMS shimmer{u"noise0", 0.25f, 0.25f, 0.03f,
                                            0.03f,     0.01f, 0.02f, 1.0f};
    const POSTEFFECT_WATER_PARAMS doubleNoise{
        0.03f,
        0.0f,
        0.0f,
        0.03f,
        -0.03f,
        -0.03f,
        0.15f,
        0.8f,
        {{u"noise0", 0.25f, 0.25f, 0.01f, 0.0f}, {u"noise1", 0.5f, 0.5f, 0.0f, 0.02f}}};
    struct Case {
        const char* name;
        std::function<void(PostEffect&)> add;
    };
    const Case cases[] = {
        {"none", [](PostEffect&) {}},
        {"bright", [&](PostEffect& e) { e.addBrightRequest(bright); }},
        {"diffuse", [&](PostEffect& e) { e.addBiasRequest(diffuse); }},
        {"overlay",
         [](PostEffect& e) {
             e.addOverlayRequest({1.0f, 0.6f, 0.2f, 0.6f});
         }},
        {"softlight",
         [](PostEffect& e) {
             e.addSoftlightRequest({0.2f, 0.5f, 0.9f, 0.8f});
         }},
        {"hardlight",
         [](PostEffect& e) {
             e.addHardlightRequest({0.8f, 0.3f, 0.6f, 0.7f});
         }},
        {"zoomblur",
         [](PostEffect& e) {
             // animate moves the counter from −1 to 0; with a fade-in of 0 and the fade-out
             // starting at frame 100, this first frame is drawn at full intensity.
             e.addZoomBlurRequest({0.5f, 0.5f, 0.015f, 0.85f, 0.37f, 0, 100, 200});
             e.animate();
         }},
        {"shimmer",
         [&](PostEffect& e) {
             e.addShimmerRequest(shimmer);
             e.animate();
         }},
        {"doublenoise",
         [&](PostEffect& e) {
             e.addDoubleNoiseRequest(doubleNoise);
             e.animate();
         }},
        {"alphabloom", [&](PostEffect& e) { e.addAlphaBloomRequest(alpha); }},
    };
    // Each case queues its request on the shared effect, draws one frame and compares the back
    // buffer with its golden frame within a tolerance of 2.
    for (const Case& c : cases) {
        c.add(*effect_);
        frame();
        EXPECT_TRUE(matchesGolden({160, 120, backBufferPixels()}, "render3d/posteffect", c.name,
                                  GoldenTolerance::within(2)));
        // Clearing also forgets the zoom blur and shimmer singletons, so the next case is drawn
        // alone and starts a fresh request.
        effect_->clearQueue();
    }
}

}  // namespace
}  // namespace tessera::test
