// Fixed point and angle units: the tables of the conversions scripts and engines rely on.
#include "engine/simulation/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/simulation/angles.h"

namespace kel {
namespace {

// toFixed scales by 1024 per unit. For example, 0.0005 gives 0.512 and rounds to 1, 0.0004 gives
// 0.4096 and rounds to 0, and ±2.5/1024 gives an exact half that goes to ±3. NaN becomes 0, and
// anything past the int32 ends, infinities included, is held at those ends.
TEST(FixedPoint, ToFixedRoundsHalfAwayFromZeroAndClampsWhatScriptsMakeUp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float units;
        int32_t fixed;
    } cases[] = {
        {-0.5f, -512},
        {0.0004f, 0},
        {0.0005f, 1},
        {-0.0005f, -1},
        {1.0f, 1024},
        {-0.0f, 0},
        {2.5f / 1024, 3},
        {-2.5f / 1024, -3},
        {nan, 0},
        {1e30f, INT32_MAX},
        {-1e30f, INT32_MIN},
        {infinity, INT32_MAX},
        {-infinity, INT32_MIN},
        {2097151.9f, 2147483520},
        {-2097152.0f, INT32_MIN},
    };
    // 2097151.9f is stored as 2097151.875, which times 1024 is 2147483520, so it converts without
    // clamping; -2097152 times 1024 is exactly INT32_MIN.
    for (const Case& c : cases) EXPECT_EQ(toFixed(c.units), c.fixed) << c.units;
    // toInt32 truncates toward zero, while roundToInt32 takes halves away from zero.
    EXPECT_EQ(toInt32(-1.9f), -1);
    EXPECT_EQ(toInt32(2147483520.0f), 2147483520);
    EXPECT_EQ(roundToInt32(-2.5f), -3);

    FixedVec3 position;
    position.setFromFloat({-0.5f, 0.0005f, nan});
    EXPECT_EQ(position, (FixedVec3{-512, 1, 0}));
    // toFloat divides by 1024, so 1536 and 3 come back exactly.
    const LVec back = FixedVec3{-512, 1536, 3}.toFloat();
    EXPECT_EQ(back.x, -0.5f);
    EXPECT_EQ(back.y, 1.5f);
    EXPECT_EQ(back.z, 3.0f / 1024);
}

// The 64-bit conversion agrees with toFixed wherever that is not held at an end, and goes on
// past the 32-bit range up to +-2^62.
TEST(FixedPoint, ToFixed64MatchesToFixedInRangeAndGoesOnBeyondIt) {
    std::mt19937 random(7);
    // Inputs stay below 2097152, so units times 1024 stays inside int32 and toFixed never clamps.
    std::uniform_real_distribution<float> inRange(-2097151.0f, 2097151.0f);
    for (int i = 0; i < 10000; ++i) {
        const float units = inRange(random);
        ASSERT_EQ(toFixed64(units), toFixed(units)) << units;
    }
    struct Case {
        float units;
        int64_t fixed;
    } cases[] = {
        {-0.5f, -512},
        {-0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {4194304.0f, int64_t{1} << 32},
        {-4194304.0f, -(int64_t{1} << 32)},
        {1e30f, int64_t{1} << 62},
        {-std::numeric_limits<float>::infinity(), -(int64_t{1} << 62)},
    };
    // 4194304 is 2^22, so its fixed value is 2^32, which int32 cannot hold.
    for (const Case& c : cases) EXPECT_EQ(toFixed64(c.units), c.fixed) << c.units;
}

// Whole turns added or subtracted one at a time: the slow, obviously right model.
int32_t wrapByTurns(int64_t angle) {
    while (angle > kFullTurn) angle -= kFullTurn;
    while (angle < 0) angle += kFullTurn;
    // The loops stop in 0..kFullTurn inclusive, so a positive whole turn stays a full turn.
    return static_cast<int32_t>(angle);
}

TEST(Angles, WrapAngleKeepsAFullTurnAndMatchesTurnByTurnWrapping) {
    EXPECT_EQ(wrapAngle(6434), 6434);
    EXPECT_EQ(wrapAngle(-1), 6433);
    EXPECT_EQ(wrapAngle(12869), 1);
    // Positive whole turns map to 6434, but zero and negative ones map to 0.
    EXPECT_EQ(wrapAngle(12868), 6434);
    EXPECT_EQ(wrapAngle(-6434), 0);
    EXPECT_EQ(wrapAngle(0), 0);
    std::mt19937 random(54);
    std::uniform_int_distribution<int32_t> angles(-1000000, 1000000);
    for (int i = 0; i < 10000; ++i) {
        const int32_t angle = angles(random);
        ASSERT_EQ(wrapAngle(angle), wrapByTurns(angle)) << angle;
    }
    for (int32_t angle : {INT32_MIN, INT32_MIN + 1, INT32_MAX})
        EXPECT_EQ(wrapAngle(angle), wrapByTurns(angle)) << angle;
}

TEST(Angles, DegreesCrossAsAngleUnitsAndBack) {
    EXPECT_EQ(degreesToAngle(180.0f), 3217);
    EXPECT_EQ(degreesToAngle(360.0f), 6434);
    EXPECT_EQ(degreesToAngle(-90.0f), -1608);
    // Half a turn is 3217 units, not exactly pi x 1024.
    EXPECT_NEAR(angleToDegrees(3217), 180.0005f, 0.00005f);
    EXPECT_FLOAT_EQ(degreesToRadians(90.0f), 1.5707963f);
}

TEST(Angles, WrapRadiansEndsForEveryFloat) {
    EXPECT_EQ(wrapRadians(-1.0f), -1.0f + kFullTurnRadians);
    EXPECT_EQ(wrapRadians(kFullTurnRadians), kFullTurnRadians);
    EXPECT_EQ(wrapRadians(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(wrapRadians(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    for (float huge : {1e12f, -1e30f, 3.0e38f}) {
        const float wrapped = wrapRadians(huge);
        EXPECT_GE(wrapped, 0.0f) << huge;
        EXPECT_LE(wrapped, kFullTurnRadians) << huge;
    }
}

}  // namespace
}  // namespace kel
