// The move model of players: applyMove's result bits, the speed step, box clipping,
// separation and damage.
#include <gtest/gtest.h>

#include <vector>

#include "engine/action/player.h"

namespace kel {
namespace {

TEST(MoveTest, ApplyMoveSetsTheResultBitsOfEachChangedAxis) {
    struct Case {
        int32_t computed, applied;
        uint32_t bits;  // for the x axis
    };
    const Case cases[] = {
        {100, 100, 0},        {100, 60, 1},  // clipped, still half or more
        {100, 50, 1},                        // exactly half (100 >> 1) is not below it
        {100, 49, 1 | 2},                    // cut below half
        {100, 0, 1 | 2 | 4},                 // stopped
        {-5, -3, 1},                         // -5 >> 1 = -3: not below half
        {-5, -2, 1 | 2},                     // an arithmetic shift, not a division (-2)
        {-100, 0, 1 | 2 | 4}, {0, 7, 1},     // a move separation made out of none
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "axis " << axis << " " << c.computed << " -> " << c.applied);
            Object object;
            object.moveFlags = kMoveWorldAxes;
            int32_t FixedVec3::*member = axis == 0   ? &FixedVec3::x
                                         : axis == 1 ? &FixedVec3::y
                                                     : &FixedVec3::z;
            object.speed.*member = c.computed;
            object.target = object.speed;
            object.computeMove();
            object.appliedMove.*member = c.applied;
            object.applyMove();
            EXPECT_EQ(object.moveResult, c.bits << (3 * axis));
            EXPECT_EQ(object.position.*member, c.applied);
        }
    }
}

TEST(MoveTest, ObjectAxesTurnTheSpeedWithTheRotation) {
    Player player;
    player.setRotation(1608);  // a quarter turn: +z becomes +x
    player.setSpeed(0, 0, 1024);
    player.computeMove();
    EXPECT_EQ(player.move.x, 1024);
    EXPECT_EQ(player.move.z, 0);
    player.moveFlags = kMoveWorldAxes;
    player.computeMove();
    EXPECT_EQ(player.move, (FixedVec3{0, 0, 1024}));
}

TEST(MoveTest, SpeedStepsTowardTheTargetAndBiasDrawsTheTarget) {
    struct Case {
        int32_t speed, target, accel, bias;
        int32_t speedAfter, targetAfter;
    };
    const Case cases[] = {
        {0, 100, 30, 1024, 30, 100},
        {90, 100, 30, 1024, 100, 100},  // would pass: stops at the target
        {100, 0, -30, 1024, 70, 0},
        {10, 0, -30, 1024, 0, 0},
        {0, 100, -30, 1024, 0, 100},  // a negative accel only brings the speed down
        {100, 0, 30, 1024, 100, 0},   // a positive one only up
        {100, 0, 0, 512, 100, 50},
        {3, 0, 0, 512, 3, 1},     // 1.5 truncated
        {-3, 0, 0, 512, -3, -1},  // toward zero
        {100, 0, 0, 0, 100, 0},   // bias 0: the target stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.speed << " " << c.target << " " << c.accel << " " << c.bias);
        int32_t speed = c.speed, target = c.target;
        stepSpeed(speed, target, c.accel, c.bias);
        EXPECT_EQ(speed, c.speedAfter);
        EXPECT_EQ(target, c.targetAfter);
    }
}

TEST(MoveTest, ClippingKeepsTheCylinderInsideTheBox) {
    const Box box{{-5120, -5120, -5120}, {5120, 5120, 5120}};
    struct Case {
        FixedVec3 position, move, clipped;
    };
    const Case cases[] = {
        {{5000, 0, 0}, {50, 0, 0}, {20, 0, 0}},  // x + radius stops at max x
        {{5000, 0, 0}, {10, 0, 0}, {10, 0, 0}},
        {{5100, 0, 0}, {10, 0, 0}, {0, 0, 0}},  // already past: stopped, not pulled back
        {{-5000, 0, 0}, {-50, 0, 0}, {-20, 0, 0}},
        {{0, 0, 5010}, {0, 0, 100}, {0, 0, 10}},
        {{0, 0, -5020}, {0, 0, -1}, {0, 0, 0}},
        {{0, 4800, 0}, {0, 100, 0}, {0, 20, 0}},     // y + top (300) at max y
        {{0, -5100, 0}, {0, -100, 0}, {0, -10, 0}},  // y + bottom (-10) at min y
    };
    for (const Case& c : cases) {
        Player player;
        player.cylinder.radius = 100;
        player.cylinder.top = 300;
        player.cylinder.bottom = -10;
        player.position = c.position;
        player.appliedMove = c.move;
        player.clipMoveToBox(box);
        EXPECT_EQ(player.appliedMove, c.clipped)
            << c.position.x << "," << c.position.y << "," << c.position.z;
    }
}

struct Pair {
    Player first, second;
    Pair(FixedVec3 p0, FixedVec3 m0, FixedVec3 p1, FixedVec3 m1) {
        for (Player* p : {&first, &second}) {
            p->cylinder.radius = 512;
            p->cylinder.top = 2048;
            p->cylinder.bottom = 0;
        }
        first.position = p0;
        first.appliedMove = m0;
        second.position = p1;
        second.appliedMove = m1;
    }
};

TEST(SeparationTest, PlayersThatWouldMeetArePushedApartAndShareTheirMoves) {
    struct Case {
        const char* name;
        FixedVec3 p0, m0, p1, m1;
        FixedVec3 after0, after1;  // applied moves afterwards
    };
    const Case cases[] = {
        // Standing at one point: pushed apart along z by 15 each.
        {"same point", {0, 0, 0}, {}, {0, 0, 0}, {}, {0, 0, -15}, {0, 0, 15}},
        // Overlapping circles at rest, apart along x: the push follows x.
        {"overlapping", {0, 0, 0}, {}, {800, 0, 0}, {}, {-15, 0, 0}, {15, 0, 0}},
        // The first walks into the second, which stands: the first stops at the contact
        // (x 1024, less the push), the second takes half of the rest (1024 >> 1).
        {"walking in",
         {0, 0, 0},
         {2048, 0, 0},
         {2048, 0, 0},
         {},
         {1024 - 15, 0, 0},
         {15 + 512, 0, 0}},
        // Moving apart from an overlap: contact at the current places, each keeps half of
        // the other's move away.
        {"moving apart",
         {0, 0, 0},
         {-100, 0, 0},
         {800, 0, 0},
         {100, 0, 0},
         {-15 + 50, 0, 0},
         {15 - 50, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair(c.p0, c.m0, c.p1, c.m1);
        separatePlayers(pair.first, pair.second);
        EXPECT_EQ(pair.first.appliedMove, c.after0);
        EXPECT_EQ(pair.second.appliedMove, c.after1);
    }
}

TEST(SeparationTest, MovesStayWithoutVerticalOverlapOrAContactInThisFrame) {
    struct Case {
        const char* name;
        FixedVec3 p0, m0, p1, m1;
    };
    const Case cases[] = {
        {"one above the other", {0, 0, 0}, {}, {0, 2048, 0}, {}},
        {"far apart, at rest", {0, 0, 0}, {}, {4096, 0, 0}, {}},
        {"contact after this frame (t > 1)", {0, 0, 0}, {100, 0, 0}, {4096, 0, 0}, {}},
        {"moving away (t < -0.01)", {0, 0, 0}, {-100, 0, 0}, {1100, 0, 0}, {100, 0, 0}},
        {"crossing beside", {0, 0, 0}, {0, 0, 3000}, {2048, 0, 1500}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair(c.p0, c.m0, c.p1, c.m1);
        separatePlayers(pair.first, pair.second);
        EXPECT_EQ(pair.first.appliedMove, c.m0);
        EXPECT_EQ(pair.second.appliedMove, c.m1);
    }
}

TEST(DamageTest, ConditionsGateTheDeltasAndTheAngleFacesTheSource) {
    Player victim;
    victim.setRotation(100);
    victim.parameters.resize(3);
    victim.parameters[0].define(0, 100, 0);
    victim.parameters[0].value = 50;
    victim.parameters[1].value = 7;  // min = max: never clamped
    victim.parameters[2].value = 4;
    // Parameter 0 takes damage while round(parameter 2 x 0.5) stays below 3.
    victim.parameters[0].setConditions(1, 3);
    victim.parameters[0].conditions[0] = {2, 0.5f};
    const NotifyPair pairs[] = {{0, -80}, {1, -1000}, {-1, 0}, {1, 5}};
    victim.applyDamage(pairs, FixedVec3{0, 0, 1024});
    EXPECT_TRUE(victim.damaged);
    EXPECT_EQ(victim.parameters[0].value, 0);     // clamped to min
    EXPECT_EQ(victim.parameters[1].value, -993);  // the pair after -1 is not read
    EXPECT_EQ(victim.damageAngle, 3217);          // straight along +z: half a turn

    victim.parameters[0].value = 50;
    victim.parameters[2].value = 5;  // round(2.5) = 3 reaches the limit
    victim.applyDamage(pairs, FixedVec3{0, 500, 0});
    EXPECT_EQ(victim.parameters[0].value, 50);
    EXPECT_EQ(victim.damageAngle, 100);  // no x or z: the current angle
}

TEST(DamageTest, AnglesAndIndicesOutsideTheTable) {
    struct Case {
        FixedVec3 direction;
        int32_t angle;
    };
    // atan2(-x, -z) wrapped into [0, 2 pi), x 1024 rounded.
    for (const Case& c :
         {Case{{-1024, 0, 0}, 1608}, Case{{0, 0, -1024}, 0}, Case{{1024, 0, 0}, 4825}}) {
        Player victim;
        const NotifyPair pairs[] = {{5, 1}, {-7, 1}};  // outside a table of none: skipped
        victim.applyDamage(pairs, c.direction);
        EXPECT_EQ(victim.damageAngle, c.angle);
    }
}

}  // namespace
}  // namespace kel
