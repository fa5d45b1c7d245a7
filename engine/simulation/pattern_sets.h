#pragma once
// The five direction sets of pattern generation ("r1" to "r5"): the unit directions of a
// regular tetrahedron (4), octahedron (6), cube (8), dodecahedron (20) and icosahedron (12),
// each held as the rotation that carries +Z onto the direction.
#include <cstdint>
#include <span>

#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace kel {

inline constexpr int32_t kPatternSetCount = 5;

// The directions of set index (0 to 4), in their fixed order.
std::span<const LVec> patternDirections(int32_t index);
// The rotations of set index: identity for +Z, a half turn about y for -Z, otherwise a turn
// about +Z x direction by the angle between them. Built once.
std::span<const LQuat> patternRotations(int32_t index);

}  // namespace kel
