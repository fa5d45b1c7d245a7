// The moving-sphere contact: at the start, along the move, and the moves that miss.
#include "engine/field/collision/swept_sphere.h"

#include <gtest/gtest.h>

namespace vor {
namespace {

TEST(SweptSphere, EarliestContactAlongTheMove) {
    struct Case {
        LVec aFrom, aTo, bFrom, bTo;
        float radiusSum;
        bool hit;
        float t;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {5, 0, 0}, 1, true, 0.4f},       // head-on
        {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {0, 0, 0}, 1, true, 4.0f / 15},  // both moving
        {{4.5f, 0, 0}, {9, 0, 0}, {5, 0, 0}, {5, 0, 0}, 1, true, 0.0f},     // touching at the start
        {{0, 0, 0}, {10, 0, 0}, {5, 3, 0}, {5, 3, 0}, 1, false, 0},         // passing by
        {{0, 0, 0}, {3, 0, 0}, {5, 0, 0}, {5, 0, 0}, 1, false, 0},          // stopping short
        {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}, {5, 0, 0}, 1, false, 0},          // no relative motion
        {{10, 0, 0}, {20, 0, 0}, {5, 0, 0}, {5, 0, 0}, 1, false, 0},        // moving away
        {{0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {5, 2, 0}, 2, true, 0.5f},       // grazing
    };
    for (const Case& c : cases) {
        float t = -1;
        EXPECT_EQ(sweptSphereHit(c.aFrom, c.aTo, c.bFrom, c.bTo, c.radiusSum, t), c.hit)
            << c.aFrom.x << " " << c.bFrom.y;
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-4f);
        }
    }
}

}  // namespace
}  // namespace vor
