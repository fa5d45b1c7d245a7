/*
 * Builds and clamps axis-aligned boxes in integer fixed-point coordinates, one axis at a time. Two
 * accessors map axis index 0, 1 and 2 to x, y and z.
 */
#include "engine/field/fix_box.h"

namespace vor {

namespace {

// The three components of a vector, for the per-axis loops.
int32_t* axes(FixedVec3& v, int i) { return i == 0 ? &v.x : i == 1 ? &v.y : &v.z; }
int32_t axis(const FixedVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

// Each axis gets the smaller coordinate minus the margin as its minimum and the larger plus the
// margin as its maximum. For example, a.x = 7, b.x = 3 and margin 2 give minimum 1 and maximum 9.
// Note that the maximum output comes before the minimum in the parameter list.
void fixBoxFromPoints(int32_t margin, FixedVec3& maximum, FixedVec3& minimum, const FixedVec3& a,
                      const FixedVec3& b) {
    for (int i = 0; i < 3; ++i) {
        const int32_t va = axis(a, i);
        const int32_t vb = axis(b, i);
        const bool aFirst = va < vb;
        *axes(minimum, i) = (aFirst ? va : vb) - margin;
        *axes(maximum, i) = (aFirst ? vb : va) + margin;
    }
}

void clampFixBox(FixedVec3& minimum, FixedVec3& maximum, const FixedVec3& boundsMinimum,
                 const FixedVec3& boundsMaximum) {
    for (int i = 0; i < 3; ++i) {
        int32_t& low = *axes(minimum, i);
        int32_t& high = *axes(maximum, i);
        const int32_t lowBound = axis(boundsMinimum, i);
        const int32_t highBound = axis(boundsMaximum, i);
        // An interval lying wholly below the bound collapses onto it. For example, [5, 8] against
        // [10, 20] becomes [10, 10]. An interval that only overhangs the bound has just its low
        // end moved. The check against the high bound below then sees the updated low end.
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
