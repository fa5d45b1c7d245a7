// Effect files inside an "APFC" pack mounted by the framework load as their loose copies do:
// the pack's offset scrambling lies under the fields' position scrambling of each member.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "foundation/pack/pack_registry.h"
#include "tests/effects/effect_fixture.h"
#include "tests/framework/support/file_fixture.h"
#include "tools/writers/apfc_writer.h"
#include "tools/writers/png_writer.h"

namespace tessera::test {
namespace {

using namespace tools::writers;

// This adds a FrameworkHome rooted at the test's directory. It is held in an optional so that it
// can be built after the base SetUp, once dir_ exists, and destroyed after the base TearDown.
class EffectPack : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        home_.emplace(dir_.path());
    }
    void TearDown() override {
        EffectTest::TearDown();
        home_.reset();
    }

    std::optional<FrameworkHome> home_;
};

TEST_F(EffectPack, FilesInAMountedPackLoadAsTheirLooseCopies) {
    useDevice();
    // The definition is given distinctive values (colour, a vertex position), so the checks below
    // can tell that the values survived the pack's decoding.
    EffectDefinition definition = smallDefinition(1, 1);
    definition.imageDefs[0].colour = {0.5f, 0.25f, 0.125f, 1.0f};
    definition.models[0].vertices[2].position = {7.0f, 8.0f, 9.0f};
    EffectEvent image;
    image.kind = L3DEffectEventImageSequence;
    // -5 is stored as a raw 32-bit word. The turn event mixes plain words with float words, so
    // both kinds pass through the field scrambling.
    image.words = {0, 0, 3, static_cast<uint32_t>(-5), 2};
    EffectEvent turn;
    turn.time = 3;
    turn.kind = L3DEffectEventTurnRandomEvery;
    turn.words = {1, 2, 3, 4, 5, 6, effectFloatWord(90.0f), effectFloatWord(45.0f), 8};
    EffectData data = oneRoot({turn, image});
    data.roots[0].flags = 1;

    ASSERT_TRUE(writePng(dir_.file("effdef0.png"), 2, 2, std::vector<uint32_t>(4, 0xFF00FF00u)));
    const std::string texture = readFileBytes(dir_.file("effdef0.png"));
    // The padding member comes first, so every effect member starts at a nonzero offset inside the
    // pack.
    dir_.write("res.dat", buildApfc({{u"padding.txt", "shifts the members' offsets"},
                                     {u"effect/effdef.dat", effectDefinitionFile(definition)},
                                     {u"effect/effdef0.png", texture},
                                     {u"effect/packed.dat", effectDataFile(data)}}));
    // The SetProp and LoadData calls after this read through the mounted pack.
    ASSERT_NO_FATAL_FAILURE(FrameworkHome::mountForRegistry(u"res.dat"));
    manager_.SetProp(pack_, "effect/effdef");
    const L3D_EFFECT_DATA* packed = manager_.LoadData(nnid("packed"), pack_, "effect/packed");
    lfmRegistOverride({});

    // These check the definition decoded from the pack: one image def with its colour, one model
    // with its vertex, and a texture made from the PNG.
    ASSERT_EQ(manager_.imageDefCount, 1u);
    EXPECT_EQ(manager_.imageDefs[0].colour[2], 0.125f);
    ASSERT_EQ(manager_.modelCount, 1u);
    EXPECT_EQ(manager_.models[0].vertices[2].position[1], 8.0f);
    ASSERT_TRUE(manager_.images[0].texture);

    // The same bytes as loose files, loaded by a second manager.
    L3DEffectManager loose;
    loose.Init(mirel::rcptr<L3DRenderer>::NonOwning(&renderer_));
    writeFile("effect/effdef.dat", effectDefinitionFile(definition));
    writeFile("effect/effdef0.png", texture);
    loose.SetProp(pack_, "effect/effdef");
    writeFile("effect/loose.dat", effectDataFile(data));
    const L3D_EFFECT_DATA* plain = loose.LoadData(nnid("loose"), pack_, "effect/loose");
    ASSERT_EQ(packed->rootCount, plain->rootCount);
    const L3D_EFFECT_ROOT& a = packed->roots[0];
    const L3D_EFFECT_ROOT& b = plain->roots[0];
    EXPECT_EQ(a.flags, b.flags);
    ASSERT_EQ(a.rootPart.eventCount, 2u);
    for (uint32_t e = 0; e < 2; ++e) {
        EXPECT_EQ(a.rootPart.events[e].time, b.rootPart.events[e].time);
        EXPECT_EQ(a.rootPart.events[e].kind, b.rootPart.events[e].kind);
        // All nine parameter words of each event are compared, along with time and kind.
        for (int w = 0; w < 9; ++w) EXPECT_EQ(a.rootPart.events[e].p[w], b.rootPart.events[e].p[w]);
    }
    EXPECT_EQ(std::memcmp(manager_.imageDefs.Get(), loose.imageDefs.Get(), 56), 0);
    // This manager is not the fixture's, so it is released here.
    loose.Release();
}

}  // namespace
}  // namespace tessera::test
