// Score tips: spawning up to the set's count, the three steps, arrival by squared distance and
// removal by swapping in the last active tip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/action/scoretips.h"

namespace kel {
namespace {

ScoretipSet setOf(int32_t count) {
    ScoretipSet set;
    set.count = count;
    for (auto& tips : set.tips) tips.resize(static_cast<size_t>(count));
    set.step0Span = 2;
    set.step0Speed = 1.0f;
    set.step1Span = 1;
    set.step2Speed = 0.5f;
    return set;
}

TEST(ScoretipTest, ASetOfTwoDropsTheThirdSpawnTowardOnePlayer) {
    ScoretipSet set = setOf(2);
    PEL_RAND* random = pelRandCreate(5);
    for (int i = 0; i < 3; ++i) spawnScoretip(set, 0, FixedVec3{1024, 0, 0}, random);
    spawnScoretip(set, 1, FixedVec3{}, random);
    spawnScoretip(set, 2, FixedVec3{}, random);  // no such player
    EXPECT_EQ(set.active[0], 2);
    EXPECT_EQ(set.active[1], 1);
    const Scoretip& tip = set.tips[0][0];
    EXPECT_EQ(tip.position.x, 1.0f);
    const float speed =
        std::sqrt(tip.velocity.x * tip.velocity.x + tip.velocity.y * tip.velocity.y +
                  tip.velocity.z * tip.velocity.z);
    EXPECT_NEAR(speed, 1.0f, 1e-6f);
    std::free(random);
}

TEST(ScoretipTest, TipsFlyWaitThenHomeAndArriveBySquaredDistance) {
    ScoretipSet set = setOf(1);
    Scoretip tip;
    tip.velocity = LVec{0.25f, 0.0f, 0.0f};
    const LVec target{0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(stepScoretip(tip, set, target));  // flying: frame 1 of 2
    EXPECT_EQ(tip.state, 0);
    EXPECT_FALSE(stepScoretip(tip, set, target));
    EXPECT_EQ(tip.state, 1);
    EXPECT_EQ(tip.position.x, 0.5f);
    EXPECT_FALSE(stepScoretip(tip, set, target));  // waiting one frame
    EXPECT_EQ(tip.state, 2);
    // 0.71 away: 0.5041 > 0.5, one step of 0.5 toward the target.
    tip.position = LVec{0.71f, 0.0f, 0.0f};
    EXPECT_FALSE(stepScoretip(tip, set, target));
    EXPECT_NEAR(tip.position.x, 0.21f, 1e-6f);
    tip.position = LVec{0.0f, 0.7f, 0.0f};  // 0.49: arrived
    EXPECT_TRUE(stepScoretip(tip, set, target));
}

TEST(ScoretipTest, AnArrivedTipIsReplacedByTheLastWhichStepsInTheSamePass) {
    EffectKeyTable table;
    table.sets.push_back(setOf(3));
    ScoretipSet& set = table.sets[0];
    set.notify = {{0, 10}, {-1, 0}, {0, 1000}};
    set.active[0] = 3;
    const float places[] = {0.1f, 3.0f, 0.2f};  // the first and the last arrive
    for (int i = 0; i < 3; ++i) {
        set.tips[0][i].state = 2;
        set.tips[0][i].position = LVec{places[i], 0.0f, 0.0f};
    }
    Player player;
    player.parameters.resize(1);
    player.parameters[0].define(0, 15, 0);
    Player* const players[kPlayerSlots] = {&player, nullptr};
    updateScoretips(table, players, nullptr);
    EXPECT_EQ(set.active[0], 1);
    EXPECT_EQ(player.parameters[0].value, 15);   // 10 + 10, clamped; the pair after -1 unread
    EXPECT_EQ(set.tips[0][0].position.x, 2.5f);  // the far tip stepped once
    table.stopAll(nullptr);
    EXPECT_EQ(set.active[0], 0);
}

}  // namespace
}  // namespace kel
