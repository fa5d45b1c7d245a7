// Air moves and pushing apart on generated meshes: take-off, rising into ceilings, landing,
// walls met in the air.
#include <gtest/gtest.h>

#include <utility>

#include "engine/field/collision/move_requests.h"
#include "tests/engine/field/field_test.h"
#include "tests/engine/field/support/scenario.h"
#include "tests/engine/field/support/test_entity.h"

namespace vor {
namespace {

using test::kQuarterTurn;
using test::kUnit;
using test::Scenario;

class AirMoveTest : public test::MapTest {
protected:
    AirMoveRequest flyer(FixedVec3 at, int32_t vertical, int32_t horizontal, int32_t angle) {
        AirMoveRequest r;
        r.radius = kUnit / 2;
        r.height = 2 * kUnit;
        r.position = at;
        r.verticalSpeed = vertical;
        r.horizontalSpeed = horizontal;
        r.angle = angle;
        return r;
    }
    void fly(AirMoveRequest& r) {
        MapSpace space{*map_, *objects_, counter_};
        moveAir(space, r);
    }
    uint32_t counter_ = 0;
};

TEST_F(AirMoveTest, RisingUnderALowCeilingStopsUnderItWithCode2AndAReflectionDown) {
    load(Scenario().floor(-8, -8, 8, 8).ceiling(-8, -8, 8, 8, 3).file());
    AirMoveRequest r = flyer({0, 0, 0}, 2 * kUnit, kUnit / 2, 0);
    fly(r);
    EXPECT_EQ(r.resultCode, kAirCeiling);
    EXPECT_EQ(r.resultTriangle, nullptr);
    EXPECT_EQ(r.resultPosition, (FixedVec3{0, kUnit, 0}));  // its top at the ceiling
    EXPECT_LT(r.reflection.y, 0.0f);
    EXPECT_GT(r.reflection.z, 0.0f);
}

TEST_F(AirMoveTest, TakeOffUnderACeilingKeepsTheLand) {
    load(Scenario().floor(-8, -8, 8, 8).ceiling(-8, -8, 8, 8, 2).file());
    AirMoveRequest r = flyer({kUnit / 2, 0, kUnit / 4}, kUnit, 0, 0);
    FixedVec3 on;
    r.landTriangle = map_->mesh.putOnLand(r.position, on);
    r.position.y = -kUnit / 4;  // a little under the land: the take-off starts on it
    r.height = 2 * kUnit - 6;   // lifted 5 above the land, the top stays under the ceiling
    fly(r);
    EXPECT_EQ(r.resultTriangle, nullptr);
    EXPECT_EQ(r.resultCode, kAirCeiling);  // and then rises into it
    r.height = 2 * kUnit - 4;              // the lift itself meets the ceiling
    fly(r);
    EXPECT_EQ(r.resultTriangle, r.landTriangle);
    EXPECT_EQ(r.resultPosition, r.position);
    EXPECT_EQ(r.resultCode, 0u);
}

TEST_F(AirMoveTest, FallingOntoARampLandsOnIt) {
    load(Scenario().floor(-8, -8, 8, 0).ramp(-8, 8, 0, 8, 0, 4, 4).file());
    AirMoveRequest r = flyer({kUnit, 8 * kUnit, 4 * kUnit}, -kUnit, 0, 0);
    int frames = 0;
    while (!r.resultTriangle && frames++ < 20) {
        fly(r);
        r.position = r.resultPosition;
    }
    ASSERT_NE(r.resultTriangle, nullptr);
    EXPECT_GT(r.resultTriangle->attribute, 0u);
    EXPECT_EQ(r.reflection.x, 0.0f);                // no wall or ceiling: left as it was
    EXPECT_NEAR(r.resultPosition.y, 2 * kUnit, 2);  // the ramp is 2 high at z = 4
}

// Flying backwards (a negative speed) meets walls as flying forwards does.
TEST_F(AirMoveTest, AWallMetInTheAirStopsOrIsSlidAlong) {
    load(Scenario().room(-8, -8, 8, 8, 8).file());
    for (const auto& [slides, backwards] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(slides ? "sliding" : backwards ? "stopping backwards" : "stopping");
        // At 45 degrees towards the wall at x = 8, one unit up.
        AirMoveRequest r =
            backwards ? flyer({6 * kUnit, kUnit, 0}, 0, -4 * kUnit, kQuarterTurn / 2 + 3217)
                      : flyer({6 * kUnit, kUnit, 0}, 0, 4 * kUnit, kQuarterTurn / 2);
        r.options = slides ? kSlideLimitValid : 0;
        r.slideLimit = 0;
        fly(r);
        EXPECT_LE(r.resultPosition.x, 8 * kUnit - kUnit / 2);
        if (slides) {
            EXPECT_EQ(r.resultCode, 0u);
            EXPECT_GT(r.resultPosition.z, 2 * kUnit);
        } else {
            EXPECT_EQ(r.resultCode, kAirWall);
            EXPECT_LT(r.reflection.x, 0.0f);
            EXPECT_NEAR(r.resultPosition.z, 1.5 * kUnit, 64);
        }
        EXPECT_EQ(r.resultPosition.y, kUnit);
    }
}

TEST_F(AirMoveTest, PushApartMovesAwayFromTheFirstOverlapButNotFromOneOnTheSameSpot) {
    load(Scenario().floor(-8, -8, 8, 8).file());
    test::TestEntity self(*objects_, {0, 0, 0}, kUnit, 2 * kUnit);
    test::TestEntity other(*objects_, {0, 0, 0}, kUnit, 2 * kUnit);
    FixedVec3 on;
    CollTriangle* land = map_->mesh.putOnLand({0, 0, 0}, on);
    self.setLandTriangle(land, {0, 0, 0});
    other.setLandTriangle(land, {0, 0, 0});
    PushRequest r;
    r.entity = &self.body;
    r.triangle = land;
    r.radius = kUnit;
    r.height = 2 * kUnit;
    MapSpace space{*map_, *objects_, counter_};
    EXPECT_FALSE(pushApart(space, r));

    other.setLandTriangle(land, {kUnit, 0, kUnit / 2});
    ASSERT_TRUE(pushApart(space, r));
    EXPECT_EQ(r.resultTriangle != nullptr, true);
    // Away from the other, 102/1024 units along the line between them.
    EXPECT_NEAR(r.resultPosition.x, -91, 2);
    EXPECT_NEAR(r.resultPosition.z, -46, 2);

    other.setLandTriangle(land, {3 * kUnit, 0, 0});
    EXPECT_FALSE(pushApart(space, r));
}

}  // namespace
}  // namespace vor
