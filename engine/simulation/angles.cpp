#include "engine/simulation/angles.h"

#include <cmath>

#include "engine/simulation/fixed_point.h"

namespace kel {

namespace {

// Reductions by repeated subtraction stay below this many steps.
constexpr float kLongestReduction = kFullTurnRadians * 4096.0f;

}  // namespace

int32_t wrapAngle(int32_t angle) {
    if (angle > kFullTurn) return (angle - 1) % kFullTurn + 1;
    if (angle < 0) {
        const int32_t rest = angle % kFullTurn;
        return rest < 0 ? rest + kFullTurn : rest;
    }
    return angle;
}

int32_t degreesToAngle(float degrees) { return toFixed(degrees * kDegreesToRadians); }

float angleToDegrees(int32_t angle) { return static_cast<float>(angle) * kAngleToDegrees; }

float degreesToRadians(float degrees) { return degrees * kDegreesToRadians; }

float wrapRadians(float radians) {
    if (!std::isfinite(radians)) return 0.0f;
    // fmod is exact, so the result is the same on every machine.
    if (std::fabs(radians) > kLongestReduction)
        radians = static_cast<float>(std::fmod(static_cast<double>(radians), kFullTurnRadians));
    while (radians > kFullTurnRadians) radians -= kFullTurnRadians;
    while (radians < 0.0f) radians += kFullTurnRadians;
    return radians;
}

}  // namespace kel
