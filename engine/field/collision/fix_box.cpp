/*
 * Builds and clamps fixed-point boxes axis by axis, reaching a vector's x, y or z by index;
 * growing is done in 64 bits and held to the 32-bit range.
 */
#include "engine/field/collision/fix_box.h"

#include <algorithm>
#include <limits>

namespace vor {

namespace {

// The three components of a vector, for the per-axis loops.
int32_t* axes(FixedVec3& v, int i) { return i == 0 ? &v.x : i == 1 ? &v.y : &v.z; }
int32_t axis(const FixedVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// A corner grown by the margin, kept inside the 32-bit range.
int32_t grown(int32_t value, int64_t margin) {
    // For value 2^31 - 1 and margin 5 the sum is held at 2^31 - 1 rather than wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(
        value + margin, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void fixBoxFromPoints(int32_t margin, FixedVec3& maximum, FixedVec3& minimum, const FixedVec3& a,
                      const FixedVec3& b) {
    for (int i = 0; i < 3; ++i) {
        const int32_t va = axis(a, i);
        const int32_t vb = axis(b, i);
        // On a tie either value serves; the margin is negated in 64 bits, so no int32 margin
        // overflows.
        const bool aFirst = va < vb;
        *axes(minimum, i) = grown(aFirst ? va : vb, -int64_t{margin});
        *axes(maximum, i) = grown(aFirst ? vb : va, margin);
    }
}

void clampFixBox(FixedVec3& minimum, FixedVec3& maximum, const FixedVec3& boundsMinimum,
                 const FixedVec3& boundsMaximum) {
    for (int i = 0; i < 3; ++i) {
        int32_t& low = *axes(minimum, i);
        int32_t& high = *axes(maximum, i);
        const int32_t lowBound = axis(boundsMinimum, i);
        const int32_t highBound = axis(boundsMaximum, i);
        // With bounds 0 to 100: a box from -50 to -10 becomes 0 to 0, one from -10 to 50 becomes 0
        // to 50, one from 150 to 200 becomes 100 to 100.
        if (high < lowBound) {
            low = high = lowBound;
        } else if (low < lowBound) {
            low = lowBound;
        }
        if (low > highBound) {
            low = high = highBound;
        } else if (high > highBound) {
            high = highBound;
        }
    }
}

}  // namespace vor
