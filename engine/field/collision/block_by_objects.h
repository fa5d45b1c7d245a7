#pragma once
// The walkers' check against the landed objects of the object index.
#include <cstdint>

#include "engine/field/collision/coll_cylinder.h"
#include "engine/field/collision/object_index.h"

namespace vor {

// The box a walker of the given radius and height sweeps from `start` to `end`: wider by the
// radius across, up from the lower foot to the higher foot raised by the height, held at the
// ends of the 32-bit range.
void walkerBox(const FixedVec3& start, const FixedVec3& end, int32_t radius, int32_t height,
               FixedVec3& low, FixedVec3& high);

// The first landed object (other than the walker's own body) that a walker of the given
// radius and height meets moving horizontally from `start` to `end`: true with the position
// where it stops and the displacement left, pushed out from the object's centre.
bool blockByObjects(ObjectIndex& index, const FixedVec3& start, const FixedVec3& end,
                    int32_t radius, int32_t height, const CollCylinder* self, FixedVec3& position,
                    FixedVec3& remaining);

}  // namespace vor
