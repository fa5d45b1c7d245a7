#pragma once
// Placing a model instance in the world for the frame: objects, their extended slots and
// bullets keep the last placement as the previous one, from which the renderer and the hit
// volumes see the movement of the frame.
#include "model3d/L3DObjectInstance.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace vor {

// The instance at the position, turned and scaled, its last placement kept as the previous one.
void placeInstance(L3DObjectInstance& instance, const LVec& at, const LQuat& turn,
                   const LVec& scale);

}  // namespace vor
