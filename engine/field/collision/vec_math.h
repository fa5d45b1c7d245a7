#pragma once
// The few vector operations of the collision code: floats in single precision, fixed-point
// sums kept inside the 32-bit range.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/simulation/fixed_point.h"
#include "render3d/maths/LVec.h"

namespace vor {

// One unit of length in fixed point.
inline constexpr int32_t kOneUnit = 1024;

inline LVec add(const LVec& a, const LVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline LVec scale(const LVec& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// Divided by its length when the length is above 0; a zero vector stays as it is.
inline LVec normalise(const LVec& v) {
    LVec out;
    LVec::Normalize(v, out);
    return out;
}

// A fixed-point length in units.
inline float units(int64_t fixed) { return static_cast<float>(fixed) / kel::kFixedOne; }

// The vector from one fixed-point position to another, in units, without overflow.
inline LVec unitsBetween(const kel::FixedVec3& from, const kel::FixedVec3& to) {
    return {units(int64_t{to.x} - from.x), units(int64_t{to.y} - from.y),
            units(int64_t{to.z} - from.z)};
}

// A fixed-point coordinate moved by an offset, held at the ends of the 32-bit range.
inline int32_t offsetFixed(int32_t value, int64_t offset) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + offset,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// What is left of a move from `reached` to `end`, pushed out by `push` (units): end - reached +
// the push in fixed point per component, worked out in 64 bits and held at the ends of the
// 32-bit range.
inline kel::FixedVec3 remainingMove(const kel::FixedVec3& reached, const kel::FixedVec3& end,
                                    const LVec& push) {
    return {offsetFixed(end.x, kel::toFixed64(push.x) - reached.x),
            offsetFixed(end.y, kel::toFixed64(push.y) - reached.y),
            offsetFixed(end.z, kel::toFixed64(push.z) - reached.z)};
}

}  // namespace vor
