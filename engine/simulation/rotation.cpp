#include "engine/simulation/rotation.h"

#include "engine/simulation/angles.h"
#include "foundation/DMathTrig.h"
#include "render3d/text/definition_scan.h"

namespace kel {

LQuat axisRotation(const LVec& axis, float radians) {
    LVec unit;
    LVec::Normalize(axis, unit);
    const float half = radians * 0.5f;
    const float sine = mirel::DMathSin(half);
    return {unit.x * sine, unit.y * sine, unit.z * sine, mirel::DMathCos(half)};
}

LQuat rotationFromString(const char16_t* text) {
    if (!text) text = u"";
    // Read into named locals: the order of the reads is the order of the numbers.
    const float x = static_cast<float>(l3dReadDouble(text));
    const float y = static_cast<float>(l3dReadDouble(text));
    const float z = static_cast<float>(l3dReadDouble(text));
    const float degrees = static_cast<float>(l3dReadDouble(text));
    return axisRotation({x, y, z}, wrapRadians(degreesToRadians(degrees)));
}

LQuat rotationFromStrings(std::span<const char16_t* const> texts) {
    LQuat product = kIdentityRotation;
    for (const char16_t* text : texts) LQuat::Multiply(product, product, rotationFromString(text));
    return product;
}

}  // namespace kel
