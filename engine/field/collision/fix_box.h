#pragma once
// Boxes in fixed point (1/1024 units) as the field engine's indexes take them: two corners,
// minimum and maximum per axis.
#include <cstdint>

#include "engine/simulation/fixed_point.h"

namespace vor {

using kel::FixedVec3;

// The box around two points grown by the margin on every side: per axis the minimum is
// min(a, b) - margin and the maximum max(a, b) + margin.
void fixBoxFromPoints(int32_t margin, FixedVec3& maximum, FixedVec3& minimum, const FixedVec3& a,
                      const FixedVec3& b);

// Clamps a box into the bounds, per axis: a box wholly below a bound collapses onto it, a box
// reaching past it is cut at it. A box wholly outside thus becomes a flat box on the bound
// nearer to it.
void clampFixBox(FixedVec3& minimum, FixedVec3& maximum, const FixedVec3& boundsMinimum,
                 const FixedVec3& boundsMaximum);

}  // namespace vor
