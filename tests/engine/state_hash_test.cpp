// The state hash: its canonical stream, its components, and the base engine's component.
#include "engine/state_hash.h"

#include <gtest/gtest.h>

#include "framework/core/random.h"
#include "tests/engine/engine_fixture.h"

namespace tessera::test {
namespace {

StateHash sample(float position, uint32_t count) {
    StateHash hash;
    hash.begin("players");
    hash.addFloat(position);
    hash.addI32(-2);
    hash.begin("bullets");
    hash.addU32(count);
    hash.addU64(0x0123456789ABCDEFull);
    return hash;
}

TEST(StateHash, EqualStatesHashEqualAndAChangeShowsInItsComponentOnly) {
    const StateHash base = sample(1.5f, 3);
    EXPECT_EQ(sample(1.5f, 3).total(), base.total());
    // The stream is fixed (FNV-1a 64 over little-endian values, worked out apart from this
    // code): files written by other builds and machines compare against it.
    EXPECT_EQ(base.total(), 0x70597d3fae15d5b7ull);

    const StateHash moved = sample(1.5000001f, 3);
    EXPECT_NE(moved.total(), base.total());
    EXPECT_NE(moved.components()[0].hash, base.components()[0].hash);
    EXPECT_EQ(moved.components()[1].hash, base.components()[1].hash);
    // Floats count by their bits: -0 is not 0.
    EXPECT_NE(sample(-0.0f, 3).total(), sample(0.0f, 3).total());

    const StateHash more = sample(1.5f, 4);
    EXPECT_EQ(more.components()[0].hash, base.components()[0].hash);
    EXPECT_NE(more.components()[1].hash, base.components()[1].hash);
}

TEST(StateHash, TheTotalCoversComponentNamesAndOrder) {
    StateHash a, b;
    a.begin("a");
    a.addU32(1);
    b.begin("b");
    b.addU32(1);
    EXPECT_EQ(a.components()[0].hash, b.components()[0].hash);
    EXPECT_NE(a.total(), b.total());
}

class EngineStateHashTest : public EngineTest {};

// Kind, frame count, the seeded generator's state and task enable each change the engine's
// component.
TEST_F(EngineStateHashTest, TheEngineComponentFollowsKindFrameGeneratorAndTaskEnable) {
    startSystem();
    std::unique_ptr<TestEngine> engine = makeEngine(1);
    engine->setRandomSeed(5);
    const uint64_t start = engine->stateHash().total();
    ASSERT_EQ(engine->stateHash().components().size(), 1u);
    EXPECT_EQ(engine->stateHash().components()[0].name, "engine");

    TestEngine other(log_, EngineKind::Field);
    other.setRandomSeed(5);
    EXPECT_NE(other.stateHash().total(), start);

    pelRandNext(engine->seededRandom());
    const uint64_t drawn = engine->stateHash().total();
    EXPECT_NE(drawn, start);
    engine->setTaskEnable(false);
    EXPECT_NE(engine->stateHash().total(), drawn);
    engine->setTaskEnable(true);
    EXPECT_EQ(engine->stateHash().total(), drawn);
    engine->setRandomSeed(5);
    EXPECT_EQ(engine->stateHash().total(), start);

    engine->onUpdate = [&](TestEngine& self, int) { EXPECT_EQ(self.frameCount(), 0u); };
    TestEngine* running = engine.get();
    uint32_t framesAfter = 0;
    engine->onDraw = [&] { framesAfter = running->frameCount(); };
    runEngine(std::move(engine));
    EXPECT_EQ(framesAfter, 1u);
}

}  // namespace
}  // namespace tessera::test
