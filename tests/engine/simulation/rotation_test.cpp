// Rotation strings and arrays of them.
#include "engine/simulation/rotation.h"

#include <gtest/gtest.h>

#include <vector>

namespace kel {
namespace {

void expectNear(const LQuat& actual, const LQuat& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-6f) << what;
}

TEST(RotationString, AxisAndDegreesGiveTheQuaternionWithTheAngleBroughtIntoOneTurn) {
    const float half = 0.70710677f;  // sin 45 degrees = cos 45 degrees
    struct Case {
        const char16_t* text;
        LQuat rotation;
    } cases[] = {
        {u"0 0 0 90", {0, 0, 0, half}},  // the axis stays zero, w follows the angle
        {u"0 1 0 90", {0, half, 0, half}},
        {u"0 1 0 450", {0, half, 0, half}},
        {u"0 -2 0 -90", {0, -half, 0, -half}},  // -90 is 270; the axis is normalised
        {u"0 1 0 270", {0, half, 0, -half}},
        {u"0 1 0 360", {0, 0, 0, -1}},  // a full turn is not brought back to 0
        {u"", {0, 0, 0, 1}},
        {u"0 1 0 1e39", {0, 0, 0, 1}},  // an infinite angle is no turn
    };
    for (const Case& c : cases)
        expectNear(
            rotationFromString(c.text), c.rotation,
            std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str());
    EXPECT_EQ(rotationFromString(u"0 1 0 360").w, -1.0f);
    const LQuat huge = rotationFromString(u"0 1 0 1e12");
    EXPECT_NEAR(huge.y * huge.y + huge.w * huge.w, 1.0f, 1e-6f);
}

TEST(RotationString, AnArrayIsTheProductInOrderWithEachNewRotationOnTheRight) {
    const std::vector<const char16_t*> yThenX = {u"0 1 0 90", u"1 0 0 90"};
    const std::vector<const char16_t*> xThenY = {u"1 0 0 90", u"0 1 0 90"};
    // Hamilton products worked by hand: (y90) (x) (x90) and (x90) (x) (y90).
    expectNear(rotationFromStrings(yThenX), {0.5f, 0.5f, -0.5f, 0.5f}, "y then x");
    expectNear(rotationFromStrings(xThenY), {0.5f, 0.5f, 0.5f, 0.5f}, "x then y");
    const std::vector<const char16_t*> twice = {u"0 1 0 90", u"0 1 0 90"};
    expectNear(rotationFromStrings(twice), {0, 1, 0, 0}, "twice");
    expectNear(rotationFromStrings({}), kIdentityRotation, "empty");
}

}  // namespace
}  // namespace kel
