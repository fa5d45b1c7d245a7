// Fixed-point boxes: the box around two points and the clamp into the index bounds.
#include "engine/field/collision/fix_box.h"

#include <gtest/gtest.h>

namespace vor {
namespace {

TEST(FixBox, FromPointsGrowsByTheMarginWhicheverPointIsSmaller) {
    FixedVec3 minimum, maximum;
    fixBoxFromPoints(5, maximum, minimum, {0, 10, -3}, {4, 2, -3});
    EXPECT_EQ(minimum, (FixedVec3{-5, -3, -8}));
    EXPECT_EQ(maximum, (FixedVec3{9, 15, 2}));
    fixBoxFromPoints(0, maximum, minimum, {4, 2, -3}, {0, 10, -3});
    EXPECT_EQ(minimum, (FixedVec3{0, 2, -3}));
    EXPECT_EQ(maximum, (FixedVec3{4, 10, -3}));
    // A margin past the 32-bit range stops at its end.
    fixBoxFromPoints(1, maximum, minimum, {INT32_MAX, 0, INT32_MIN}, {0, 0, 0});
    EXPECT_EQ(minimum, (FixedVec3{-1, -1, INT32_MIN}));
    EXPECT_EQ(maximum, (FixedVec3{INT32_MAX, 1, 1}));
}

TEST(FixBox, ClampCutsAtTheBoundsAndCollapsesABoxWhollyOutside) {
    const FixedVec3 boundsMin{-100, 0, -100};
    const FixedVec3 boundsMax{100, 50, 100};
    struct Case {
        FixedVec3 min, max, wantMin, wantMax;
    } cases[] = {
        {{-10, 5, -10}, {10, 20, 10}, {-10, 5, -10}, {10, 20, 10}},            // inside
        {{-200, -5, 90}, {0, 60, 300}, {-100, 0, 90}, {0, 50, 100}},           // reaches past
        {{-300, -30, 200}, {-150, -10, 400}, {-100, 0, 100}, {-100, 0, 100}},  // wholly outside
        {{150, 60, -20}, {160, 70, 20}, {100, 50, -20}, {100, 50, 20}},        // above on x, y
        {{-100, 0, 100}, {-100, 0, 100}, {-100, 0, 100}, {-100, 0, 100}},      // on the corner
    };
    for (const Case& c : cases) {
        FixedVec3 min = c.min, max = c.max;
        clampFixBox(min, max, boundsMin, boundsMax);
        EXPECT_EQ(min, c.wantMin) << c.min.x << "," << c.min.y << "," << c.min.z;
        EXPECT_EQ(max, c.wantMax) << c.min.x << "," << c.min.y << "," << c.min.z;
    }
}

}  // namespace
}  // namespace vor
