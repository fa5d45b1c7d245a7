#pragma once
// The few float vector operations of the collision code, in single precision.
#include "render3d/LVec.h"

namespace vor {

inline LVec add(const LVec& a, const LVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline LVec scale(const LVec& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// Divided by its length when the length is above 0; a zero vector stays as it is.
inline LVec normalise(const LVec& v) {
    LVec out;
    LVec::Normalize(v, out);
    return out;
}

}  // namespace vor
