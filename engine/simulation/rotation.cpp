/*
 * Builds quaternions from axis and angle, from script text, and from products of these, and
 * applies them to vectors. Text is read through a cursor that l3dReadFloat advances, so the
 * numbers are taken in sequence. fixedRotationFromStrings converts a product back into the
 * axis-and-angle form of RandomRotation with zero ranges.
 */
#include "engine/simulation/rotation.h"

#include <cmath>

#include "engine/simulation/angles.h"
#include "foundation/DMathTrig.h"
#include "render3d/maths/LMat.h"
#include "render3d/text/definition_scan.h"

namespace kel {

LQuat axisRotation(const LVec& axis, float radians) {
    LVec unit;
    // The result is (unit axis x sin(a / 2), cos(a / 2)). For example, axis (0, 2, 0) at pi gives
    // about (0, 1, 0, 0).
    LVec::Normalize(axis, unit);
    const float half = radians * 0.5f;
    const float sine = mirel::DMathSin(half);
    return {unit.x * sine, unit.y * sine, unit.z * sine, mirel::DMathCos(half)};
}

LQuat rotationFromString(const char16_t* text) {
    // With an empty string all four reads give 0: a zero axis and angle 0, which yields (0, 0, 0,
    // 1), the identity.
    if (!text) text = u"";
    // Read into named locals: the order of the reads is the order of the numbers.
    const float x = l3dReadFloat(text);
    const float y = l3dReadFloat(text);
    const float z = l3dReadFloat(text);
    const float degrees = l3dReadFloat(text);
    // The wrap brings the angle into range, for example 450 degrees to the rotation of 90.
    return axisRotation({x, y, z}, wrapRadians(degreesToRadians(degrees)));
}

LQuat rotationFromStrings(std::span<const char16_t* const> texts) {
    LQuat product = kIdentityRotation;
    // Each new rotation is multiplied on the right of the running product. An empty span returns
    // the identity.
    for (const char16_t* text : texts) LQuat::Multiply(product, product, rotationFromString(text));
    return product;
}

RandomRotation randomRotationFromString(const char16_t* cursor, bool secondAngleIsRange) {
    if (!cursor) cursor = u"";
    RandomRotation r;
    r.axisBase.x = l3dReadFloat(cursor);
    r.axisBase.y = l3dReadFloat(cursor);
    r.axisBase.z = l3dReadFloat(cursor);
    r.angleBase = degreesToRadians(l3dReadFloat(cursor));
    // When no further number follows, the ranges keep their zero defaults, so a string of four
    // numbers gives a fixed rotation.
    if (!l3dStartsNumber(cursor)) return r;
    const float x2 = l3dReadFloat(cursor);
    const float y2 = l3dReadFloat(cursor);
    const float z2 = l3dReadFloat(cursor);
    // Example: "1 0 0 30 1 1 0 90" gives axis base (1, 0, 0), angle base 30 degrees, axis range
    // (0, 1, 0) and angle range 60 degrees, or 90 degrees with secondAngleIsRange.
    r.axisRange = {x2 - r.axisBase.x, y2 - r.axisBase.y, z2 - r.axisBase.z};
    if (!l3dStartsNumber(cursor)) return r;
    const float angle2 = degreesToRadians(l3dReadFloat(cursor));
    r.angleRange = secondAngleIsRange ? angle2 : angle2 - r.angleBase;
    return r;
}

RandomRotation fixedRotationFromStrings(std::span<const char16_t* const> texts) {
    LQuat q = rotationFromStrings(texts);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Normalising, then clamping w, keeps the value within the domain of acos despite float drift
    // in the product.
    if (length > 0.0f) q = {q.x / length, q.y / length, q.z / length, q.w / length};
    RandomRotation r;
    const float w = q.w > 1.0f ? 1.0f : q.w < -1.0f ? -1.0f : q.w;
    // For example, w = 0.7071 gives acos of 45 degrees, so an angle of 90 degrees.
    r.angleBase = 2.0f * mirel::DMathAcos(w);
    // For the identity or a full turn the vector part nearly vanishes, so the axis stays zero and
    // drawRotation returns the identity.
    if (std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z) >= kTinyRotation)
        LVec::Normalize({q.x, q.y, q.z}, r.axisBase);
    return r;
}

LQuat yRotation(int32_t angle) {
    // The angle is in units of 1/1024 radian, so the half angle is angle / 2048. For example, 2048
    // gives a 2-radian turn with half angle 1.
    const float half = static_cast<float>(angle) / 2048.0f;
    return LQuat{0.0f, mirel::DMathSin(half), 0.0f, mirel::DMathCos(half)};
}

LQuat product(const LQuat& a, const LQuat& b) {
    LQuat out;
    LQuat::Multiply(out, a, b);
    return out;
}

LVec rotateVector(const LQuat& rotation, const LVec& v) {
    LMat m;
    // Goes through the matrix so that results match the points the renderer turns.
    LQuat::ToMatrix(rotation, m);
    LVec out;
    LMat::TransformCoord(v, m, out);
    return out;
}

}  // namespace kel
