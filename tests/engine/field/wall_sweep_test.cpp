// The wall sweep: contacts along the move, contacts at the start, and the push-out that grows
// with the map's retry counter.
#include "engine/field/collision/wall_sweep.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/engine/field/field_test.h"
#include "tests/engine/field/support/units.h"
#include "tools/writers/cpvm_mesh_builder.h"

namespace vor {
namespace {

using test::kUnit;

// A wall at x (2 units unless given) facing -x, 10 units wide and high, over a floor; the
// bounds reach 10 units across unless given.
tools::writers::CpvmFile wallFile(int32_t x = 2 * kUnit, int32_t boundsLow = -10 * kUnit,
                                  int32_t boundsHigh = 10 * kUnit) {
    tools::writers::CpvmMeshBuilder mesh;
    mesh.addQuad(tools::writers::CpvmWall, {x, 0, 10 * kUnit}, {x, 10 * kUnit, 10 * kUnit},
                 {x, 10 * kUnit, -10 * kUnit}, {x, 0, -10 * kUnit});
    tools::writers::CpvmFile file;
    mesh.build(file, 0);
    file.boundsMinimum = {boundsLow, -kUnit, -10 * kUnit};
    file.boundsMaximum = {boundsHigh, 10 * kUnit, 10 * kUnit};
    return file;
}

using WallSweepTest = test::MapTest;

TEST_F(WallSweepTest, AContactStopsTheSphereAndPushesTheRestOut) {
    load(wallFile());
    uint32_t counter = 0;
    SweepOutcome out;
    const LVec east{1, 0, 0};
    // Radius 0.5, centre 1 unit above the foot: the sphere touches at x = 1.5.
    ASSERT_EQ(sweepPoint(map_->mesh, out, {0, 0, 0}, {3 * kUnit, 0, 0}, 512, east, kUnit, counter),
              SweepContact);
    EXPECT_EQ(out.position, (FixedVec3{1536, 0, 0}));
    // 1.5 units left, pushed out by that plus 0.03.
    EXPECT_EQ(out.remaining, (FixedVec3{1536 - 1567, 0, 0}));
    EXPECT_FLOAT_EQ(out.angle, 0.0f);
    EXPECT_FLOAT_EQ(out.reflection.x, -3.0f);
    EXPECT_EQ(counter, 1u);
    // The push-out grows by 0.006 per retry and wraps after four contacts.
    const int32_t pushes[] = {1573, 1579, 1585, 1567};
    for (int32_t push : pushes) {
        sweepPoint(map_->mesh, out, {0, 0, 0}, {3 * kUnit, 0, 0}, 512, east, kUnit, counter);
        EXPECT_EQ(out.remaining.x, 1536 - push);
    }
    EXPECT_EQ(counter, 1u);
}

// A sweep across nearly the whole range against a wall near its bottom: more than the range is
// left and pushed out again, to (nearly) nothing at the floats' 512 there.
TEST_F(WallSweepTest, AContactFarDownTheRangeLeavesTheRestHeldAtItsEnd) {
    constexpr int32_t wall = -2000000000;
    load(wallFile(wall, INT32_MIN, INT32_MAX));
    uint32_t counter = 0;
    SweepOutcome out;
    ASSERT_EQ(sweepPoint(map_->mesh, out, {-2100000000, 0, 0}, {2100000000, 0, 0}, 512, {1, 0, 0},
                         kUnit, counter),
              SweepContact);
    // Floats there are 128 apart.
    EXPECT_NEAR(out.position.x, wall - 512, 128);
    EXPECT_EQ(out.position.y, 0);
    EXPECT_NEAR(out.remaining.x, 0, 512 + 31);
    EXPECT_EQ(out.remaining.y, 0);
    EXPECT_EQ(out.remaining.z, 0);
}

TEST_F(WallSweepTest, ASphereAlreadyTouchingComesBackAlongTheNormal) {
    load(wallFile());
    uint32_t counter = 2;
    SweepOutcome out;
    ASSERT_EQ(
        sweepPoint(map_->mesh, out, {1740, 0, 0}, {2764, 0, 0}, 512, {1, 0, 0}, kUnit, counter),
        SweepStartContact);
    EXPECT_EQ(out.position, (FixedVec3{1740, 0, 0}));
    EXPECT_EQ(out.remaining, (FixedVec3{-kUnit, 0, 0}));
    EXPECT_EQ(counter, 2u);
}

TEST_F(WallSweepTest, MovesThatMissOrLeaveTheWallAreClear) {
    load(wallFile());
    uint32_t counter = 0;
    SweepOutcome out;
    struct Case {
        FixedVec3 from, to;
    } cases[] = {
        {{0, 0, 0}, {kUnit, 0, 0}},               // stops short
        {{0, 0, 0}, {0, 0, 5 * kUnit}},           // along the wall
        {{1800, 0, 0}, {0, 0, 0}},                // away from it
        {{0, 0, 0}, {3 * kUnit, 30 * kUnit, 0}},  // over its top
        // At the top of the fixed range the raised sphere stays there, far above the wall.
        {{0, INT32_MAX, 0}, {3 * kUnit, INT32_MAX, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sweepPoint(map_->mesh, out, c.from, c.to, 512, {1, 0, 0}, kUnit, counter),
                  SweepClear);
    EXPECT_EQ(counter, 0u);
}

TEST_F(WallSweepTest, AGrazingContactHasAnAngleNearAQuarterTurn) {
    load(wallFile());
    uint32_t counter = 0;
    SweepOutcome out;
    const LVec direction{0.1f, 0, 1};
    ASSERT_EQ(sweepPoint(map_->mesh, out, {0, 0, 0}, {3 * kUnit, 0, 30 * kUnit / 4}, 512, direction,
                         kUnit, counter),
              SweepContact);
    EXPECT_NEAR(out.angle, 1.4711f, 1e-3f);  // pi/2 - atan(0.1)
}

}  // namespace
}  // namespace vor
