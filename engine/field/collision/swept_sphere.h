#pragma once
// The earliest contact of two spheres that move in a straight line between two frames.
#include "render3d/maths/LVec.h"

namespace vor {

// Sphere A from aPrevious to aCurrent against sphere B from bPrevious to bCurrent, their radii
// summing to radiusSum: true with t = 0 when they touch at the start, else true with the
// earliest t in [0, 1] at which the distance of their centres reaches the sum.
bool sweptSphereHit(const LVec& aPrevious, const LVec& aCurrent, const LVec& bPrevious,
                    const LVec& bCurrent, float radiusSum, float& t);

}  // namespace vor
