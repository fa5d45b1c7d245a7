#pragma once
// The values both engines put into their state-hash components, each in one fixed form:
// fixed-point vectors as three signed integers, float vectors and rotations by their bits,
// x, y, z (and w) in that order.
#include "engine/simulation/fixed_point.h"
#include "engine/state_hash.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace kel {

void addToHash(StateHash& hash, const FixedVec3& value);
void addToHash(StateHash& hash, const LVec& value);
void addToHash(StateHash& hash, const LQuat& value);

}  // namespace kel
