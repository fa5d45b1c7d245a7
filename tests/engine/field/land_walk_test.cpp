// Land moves on generated meshes: slopes, walls, fans, edges without neighbours, landed
// objects, and random walks checked step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/field/collision/move_requests.h"
#include "engine/field/movement/land_walk.h"
#include "tests/engine/field/field_test.h"
#include "tests/engine/field/support/scenario.h"
#include "tests/engine/field/support/scenario_obj.h"
#include "tests/engine/field/support/test_entity.h"

namespace vor {
namespace {

using test::kQuarterTurn;
using test::kUnit;
using test::Scenario;

class LandWalkTest : public test::MapTest {
protected:
    MapSpace space() { return {*map_, *objects_, counter_}; }

    // A walker of radius 0.5 and height 2 standing at the point (x, z) in units.
    LandMoveRequest walker(float x, float z, int32_t angle, int32_t budget) {
        LandMoveRequest r;
        FixedVec3 at;
        at.setFromFloat({x, 50, z});
        r.triangle = map_->mesh.putOnLand(at, r.position);
        EXPECT_NE(r.triangle, nullptr) << x << ", " << z;
        r.radius = kUnit / 2;
        r.height = 2 * kUnit;
        r.angle = angle;
        r.budget = budget;
        return r;
    }
    void walk(LandMoveRequest& r) {
        MapSpace s = space();
        moveLand(s, r);
    }
    // The request's inputs taken from its results, for the next frame.
    static void next(LandMoveRequest& r) {
        r.triangle = r.resultTriangle;
        r.position = r.resultPosition;
    }
    // Frames of walking with the request's budget until one stops (or the count runs out);
    // the points passed for the dumps.
    std::vector<FixedVec3> walkFrames(LandMoveRequest& r, int frames) {
        std::vector<FixedVec3> path{r.position};
        for (int i = 0; i < frames; ++i) {
            walk(r);
            path.push_back(r.resultPosition);
            if (r.resultFlags & (kLandStuck | kLandStopped | kLandSteep)) break;
            next(r);
        }
        return path;
    }

    uint32_t counter_ = 0;
};

TEST_F(LandWalkTest, BudgetZeroOrLessLeavesEverythingAsItWas) {
    load(Scenario().room(-10, -10, 10, 10, 4).file());
    for (int32_t budget : {0, -5}) {
        LandMoveRequest r = walker(1, 1, 0, budget);
        r.reflection = {7, 8, 9};
        r.resultFlags = 99;
        walk(r);
        EXPECT_EQ(r.resultTriangle, r.triangle);
        EXPECT_EQ(r.resultPosition, r.position);
        EXPECT_EQ(r.resultFlags, 0u);
        EXPECT_EQ(r.reflection.x, 7);
        EXPECT_EQ(counter_, 0u);
    }
}

TEST_F(LandWalkTest, WalksAcrossTrianglesAndLeavesTheReflectionWithoutAWall) {
    load(Scenario().floor(-10, -10, 10, 10).file());
    LandMoveRequest r = walker(-5.5f, 0.75f, kQuarterTurn, kUnit / 4);  // +x
    r.reflection = {1, 2, 3};
    walkFrames(r, 36);
    EXPECT_EQ(r.resultFlags, 0u);
    EXPECT_NEAR(r.resultPosition.x, 3.5 * kUnit, 8);
    EXPECT_NEAR(r.resultPosition.z, 0.75 * kUnit, 2);
    EXPECT_TRUE(r.resultTriangle->containsPoint(r.resultPosition.toFloat()));
    EXPECT_EQ(r.reflection.x, 1);
}

// A walker on level ground at z < 0 walking +z onto a slope of about 60 degrees that rises
// from z = 0, then back on the level beyond it.
TEST_F(LandWalkTest, SteepGroundStopsOnItsEdgeThenSlipsDownUntilGentleGround) {
    load(Scenario().floor(-6, -6, 6, 0).ramp(-6, 6, 0, 2, 0, 4).file());
    LandMoveRequest r = walker(0.5f, -3, 0, kUnit / 4);
    r.options = kSlipLimitValid;
    r.slipLimit = 800;
    r.slipFall = kUnit / 2;
    test::WalkedPath up{"walk_up", walkFrames(r, 20)};
    EXPECT_EQ(r.resultFlags, kLandSteep);
    EXPECT_NEAR(r.resultPosition.z, 0, 2);
    EXPECT_GE(r.resultTriangle->attribute, 800u);

    // Slipping: straight downhill, at most the slip fall a frame, until level ground.
    next(r);
    r.position.z += kUnit / 2;  // up the slope a little
    FixedVec3 onSlope;
    r.triangle = map_->mesh.putOnLand(r.position, onSlope);
    r.position = onSlope;
    int frames = 0;
    test::WalkedPath down{"slip_down", {r.position}};
    for (; frames < 20; ++frames) {
        const int32_t before = r.position.y;
        walk(r);
        down.points.push_back(r.resultPosition);
        EXPECT_LE(before - r.resultPosition.y, kUnit / 2 + 2);
        EXPECT_LE(r.resultPosition.y, before);
        next(r);
        if (!(r.resultFlags & kLandSteep)) break;
    }
    EXPECT_LT(frames, 20);
    EXPECT_LT(r.triangle->attribute, 800u);
    EXPECT_NEAR(r.position.y, 0, 2);
    test::dumpForReview(*map_, "steep_slope", {up, down});
}

TEST_F(LandWalkTest, SlideLimitDecidesWhetherAWallStopsOrIsSlidAlong) {
    load(Scenario().room(-10, -10, 10, 10, 4).file());
    std::vector<test::WalkedPath> paths;
    struct Case {
        const char* what;
        uint32_t options;
        int32_t slideLimit;
        bool stops;
    } cases[] = {
        {"no slide limit", 0, 0, true},
        {"slide limit 0", kSlideLimitValid, 0, false},
        {"slide limit above the contact angle", kSlideLimitValid, kQuarterTurn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Towards the wall at x = 10, at 45 degrees.
        LandMoveRequest r = walker(6.25f, 0.5f, kQuarterTurn / 2, kUnit / 4);
        r.options = c.options;
        r.slideLimit = c.slideLimit;
        paths.push_back({c.what, walkFrames(r, 32)});
        EXPECT_LE(r.resultPosition.x, 10 * kUnit - kUnit / 2 + 64);
        if (c.stops) {
            EXPECT_EQ(r.resultFlags & kLandStopped, kLandStopped);
            EXPECT_LT(r.resultPosition.z, 4 * kUnit + 64);
        } else {
            EXPECT_EQ(r.resultFlags & kLandStopped, 0u);
            EXPECT_GT(r.resultPosition.z, 4 * kUnit);  // slid on along the wall
        }
        EXPECT_LT(r.reflection.x, 0.0f);  // turned back from the wall
    }
    test::dumpForReview(*map_, "slide_limits", paths);
}

TEST_F(LandWalkTest, AnEdgeWithoutNeighbourClampsTheProjectionToTheEdge) {
    load(Scenario().floor(-4, -4, 4, 4, 0, 8).file());
    // From inside the triangle (-4, -4) (4, 4) (4, -4) far out over its edge at x = 4, the
    // target's projection onto that edge lies past its corner at z = 4: ends on the corner.
    LandMoveRequest r = walker(3, 0, kQuarterTurn / 2, 8 * kUnit);
    walk(r);
    EXPECT_EQ(r.resultPosition, (FixedVec3{4 * kUnit, 0, 4 * kUnit}));
    EXPECT_EQ(r.resultFlags & kLandStuck, kLandStuck);
}

// A steep valley: each side's downhill runs across the crease into the other side, so a
// slipping walker on the crease passes between them without moving and stops at the first
// revisit, neither stuck nor moved.
TEST_F(LandWalkTest, AWalkerPassingBetweenTrianglesWithoutMovingStopsAtARevisit) {
    Scenario scene;
    using tools::writers::CpvmLand;
    // Two sides falling steeply towards the crease along z at x = 0, and the crease itself
    // falling gently along -z so that it is the only way down.
    scene
        .triangle(CpvmLand, {-2 * kUnit, 4 * kUnit, -4 * kUnit}, {-2 * kUnit, 4 * kUnit, 4 * kUnit},
                  {0, 0, 4 * kUnit})
        .triangle(CpvmLand, {-2 * kUnit, 4 * kUnit, -4 * kUnit}, {0, 0, 4 * kUnit},
                  {0, 0, -4 * kUnit})
        .triangle(CpvmLand, {0, 0, -4 * kUnit}, {0, 0, 4 * kUnit},
                  {2 * kUnit, 4 * kUnit, 4 * kUnit})
        .triangle(CpvmLand, {0, 0, -4 * kUnit}, {2 * kUnit, 4 * kUnit, 4 * kUnit},
                  {2 * kUnit, 4 * kUnit, -4 * kUnit});
    load(scene.file());
    LandMoveRequest r;
    r.triangle = &map_->layers[LayerLand].slots[1];
    r.position = {0, 0, 0};
    r.radius = kUnit / 2;
    r.height = 2 * kUnit;
    r.budget = kUnit / 4;
    r.options = kSlipLimitValid;
    r.slipLimit = 800;
    r.slipFall = kUnit;
    walk(r);
    EXPECT_EQ(r.resultPosition, r.position);
    EXPECT_EQ(r.resultFlags, kLandSteep);
}

TEST_F(LandWalkTest, ALandedObjectStopsTheWalkerOrIsWalkedAround) {
    load(Scenario().floor(-10, -10, 10, 10).file());
    test::TestEntity other(*objects_, {4 * kUnit, 0, 0}, kUnit, 2 * kUnit);
    FixedVec3 at;
    other.setLandTriangle(map_->mesh.putOnLand(other.position(), at), other.position());
    for (bool slides : {false, true}) {
        SCOPED_TRACE(slides ? "sliding" : "stopping");
        LandMoveRequest r = walker(-2, 0.5f, kQuarterTurn, kUnit / 4);
        r.options = slides ? kSlideLimitValid : 0;
        walkFrames(r, 60);
        if (slides) {
            EXPECT_EQ(r.resultFlags & kLandStopped, 0u);
            EXPECT_GT(r.resultPosition.x, 4 * kUnit) << r.resultPosition.z;
        } else {
            EXPECT_EQ(r.resultFlags & kLandStopped, kLandStopped);
            // Circles of radius 1.5 together, 0.5 apart across: sqrt(2) short of the centre.
            EXPECT_NEAR(r.resultPosition.x, 4 * kUnit - std::sqrt(2.0) * kUnit, 4);
        }
    }
}

// Random walks in a walled hall: a lower floor, a ramp up to an upper floor, a pillar and a
// flight of steps. Every call ends, and the walker stays in its triangle's prism and on the
// land under it.
TEST_F(LandWalkTest, RandomWalksKeepTheirInvariants) {
    load(Scenario()
             .floor(-16, -16, 16, 0)
             .ramp(-16, 16, 0, 8, 0, 3, 4)
             .floor(-16, 8, 16, 16, 3)
             .walls(-16, -16, 16, 16, -1, 8)
             .walls(-2, -10, 2, -6, 0, 6)
             .steps(6, 14, -16, 2, 256, 3)
             .file());
    std::mt19937 random(59);
    for (int walkNumber = 0; walkNumber < 40; ++walkNumber) {
        LandMoveRequest r = walker(static_cast<float>(random() % 28) - 14 + 0.3f,
                                   static_cast<float>(random() % 28) - 14 + 0.6f, 0, 0);
        if (!r.triangle) continue;
        r.options = static_cast<uint32_t>(random() % 4);  // slide and slip limits or not
        r.slideLimit = static_cast<int32_t>(random() % 1608);
        r.slipLimit = 300;  // the ramp is steep (369)
        r.slipFall = kUnit / 4;
        for (int frame = 0; frame < 30; ++frame) {
            r.angle = static_cast<int32_t>(random() % 6434);
            r.budget = static_cast<int32_t>(random() % (kUnit / 2));
            walk(r);
            ASSERT_NE(r.resultTriangle, nullptr);
            const LVec at = r.resultPosition.toFloat();
            ASSERT_TRUE(r.resultTriangle->containsPoint(at))
                << "walk " << walkNumber << " frame " << frame;
            // The highest land up to 2 above it lies at most the steps' roundings below it: the
            // walker is not under its land, nor off it.
            int32_t ground = 0;
            FixedVec3 raised = r.resultPosition;
            raised.y += 2;
            ASSERT_NE(map_->mesh.findLandBelow(raised, ground), nullptr);
            ASSERT_LE(r.resultPosition.y - ground, 8);
            next(r);
        }
    }
}

// The walk itself: the budget never grows and the nested slides stay within their depth.
TEST_F(LandWalkTest, WalkLandNeverGrowsTheBudget) {
    load(Scenario().room(-8, -8, 8, 8, 4).file());
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        LandMoveRequest r = walker(static_cast<float>(random() % 14) - 7 + 0.5f,
                                   static_cast<float>(random() % 14) - 7 + 0.5f, 0, 0);
        WalkContext context{map_->mesh, *objects_, counter_};
        context.radius = kUnit / 2;
        context.height = 2 * kUnit;
        context.slideLimit = 0;
        WalkState state;
        state.triangle = r.triangle;
        state.position = r.position;
        state.budget = static_cast<int32_t>(random() % (8 * kUnit)) + 2;
        const float angle = static_cast<float>(random() % 6434) / 1024;
        state.direction = {std::sin(angle), 0, std::cos(angle)};
        WalkVisitor visitor = plainWalkVisitor();
        visitor.visitedCount = 1;
        visitor.visited[0] = state.triangle;
        int32_t budget = state.budget;
        for (int calls = 0; calls < 100; ++calls) {
            const bool goesOn = walkLand(context, state, visitor, 3);
            ASSERT_LE(state.budget, budget);
            budget = state.budget;
            if (!goesOn || state.budget <= 1) break;
            visitor = plainWalkVisitor();
            visitor.visitedCount = 1;
            visitor.visited[0] = state.triangle;
        }
    }
}

}  // namespace
}  // namespace vor
