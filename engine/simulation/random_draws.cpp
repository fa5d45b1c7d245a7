/*
 * Turns generator outputs into floats in [0, 1] and spends them on random vectors and rotations.
 * The number and order of draw() calls is fixed, so a replay sees the same sequence. drawRotation
 * takes one draw for the angle, then, only when the angle is not tiny, three more through
 * drawVector for the axis.
 */
#include "engine/simulation/random_draws.h"

#include <cmath>

#include "engine/simulation/angles.h"

namespace kel {

float nextRandomUnit(PEL_RAND* random) {
    // The product is formed in double and then rounded to float. Outputs close to 2^32 therefore
    // round up to exactly 1.0f, which is why the range is closed at 1.
    return static_cast<float>(static_cast<double>(pelRandNext(random)) * 0x1p-32);
}

UnitDraws drawsFrom(PEL_RAND* random) {
    // Captures the raw pointer, so the generator must outlive the returned function.
    return [random] { return nextRandomUnit(random); };
}

LVec drawVector(const LVec& base, const LVec& range, const UnitDraws& draw, AxisDraws order) {
    // Named locals fix the order of the draws.
    const float first = draw();
    const float second = draw();
    const float third = draw();
    // Reversed swaps only x and z; y always takes the second draw.
    const bool inOrder = order == AxisDraws::InOrder;
    const float x = inOrder ? first : third;
    const float z = inOrder ? third : first;
    return {x * range.x + base.x, second * range.y + base.y, z * range.z + base.z};
}

LQuat drawRotation(const RandomRotation& r, const UnitDraws& draw, AxisDraws order) {
    const float angleDraw = draw();
    const float angle = wrapRadians(r.angleBase + r.angleRange * angleDraw);
    // Returning here spends one draw instead of four. Every later draw in the sequence shifts
    // accordingly.
    if (std::fabs(angle) < kTinyRotation) return kIdentityRotation;
    const LVec axis = drawVector(r.axisBase, r.axisRange, draw, order);
    // Tests the sum of absolute components, an L1 norm, so that a near-zero axis is never
    // normalised.
    if (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z) < kTinyRotation)
        return kIdentityRotation;
    return axisRotation(axis, angle);
}

}  // namespace kel
