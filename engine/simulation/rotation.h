#pragma once
// Rotations that scripts write as text: a rotation string holds four numbers separated by
// blanks, axis x, y, z and an angle in degrees ("0 1 0 90"); an array of them means their
// product in array order. A motion keeps such a rotation as a random one (RandomRotation),
// drawn when it is used (random_draws.h).
#include <cstdint>
#include <span>

#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace kel {

inline constexpr LQuat kIdentityRotation{0.0f, 0.0f, 0.0f, 1.0f};

// A rotation drawn when it is used: angle = base + range x r, axis component i = base i +
// range i x r, a fresh r for each (radians).
struct RandomRotation {
    LVec axisBase{0.0f, 0.0f, 0.0f};
    LVec axisRange{0.0f, 0.0f, 0.0f};
    float angleBase = 0.0f;
    float angleRange = 0.0f;
};

// (normalised axis x sin(a / 2), cos(a / 2)); a zero axis stays zero while w still follows the
// angle. Computed in float with the foundation's deterministic sine and cosine.
LQuat axisRotation(const LVec& axis, float radians);
// The turn about +y by an angle in 1/1024 radian: (0, sin(a / 2048), 0, cos(a / 2048)).
LQuat yRotation(int32_t angle);
// The product of a and b as LQuat::Multiply forms it.
LQuat product(const LQuat& a, const LQuat& b);
// The vector turned by the rotation (through its matrix, as the renderer turns points).
LVec rotateVector(const LQuat& rotation, const LVec& v);
// The rotation a string means: the angle in degrees x 0.017453292, brought into 0 to 2 pi by
// wrapRadians (so 450 degrees is 90 and -90 is 270, while 360 stays a full turn, w = -1).
// Missing numbers read as 0; a null string is an empty one.
LQuat rotationFromString(const char16_t* text);
// The product of the strings' rotations in order, each new one multiplied on the right,
// starting from the identity.
LQuat rotationFromStrings(std::span<const char16_t* const> texts);

// "x y z angle [x2 y2 z2 [angle2]]": the second triple gives the axis range as its difference
// from the first; the second angle gives the angle range, as its difference from the first
// angle, or, with secondAngleIsRange, as itself. Absent ranges are 0.
RandomRotation randomRotationFromString(const char16_t* text, bool secondAngleIsRange);
// The product of the strings' rotations (rotationFromStrings), normalised, as a fixed axis and
// angle: angle 2 acos w, the normalised vector part as the axis (zero when it nearly vanishes);
// no ranges.
RandomRotation fixedRotationFromStrings(std::span<const char16_t* const> texts);

}  // namespace kel
