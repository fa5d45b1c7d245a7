/*
 * Sets an instance's position, rotation and scale while keeping the previous values and the
 * movement between the two positions.
 */
#include "engine/field/resources/instance_placement.h"

namespace vor {

void placeInstance(L3DObjectInstance& instance, const LVec& at, const LQuat& turn,
                   const LVec& scale) {
    L3DWorldBlock& p = instance.placement;
    const float now[3] = {at.x, at.y, at.z};
    const float rotation[4] = {turn.x, turn.y, turn.z, turn.w};
    const float size[3] = {scale.x, scale.y, scale.z};
    for (int axis = 0; axis < 3; ++axis) {
        p.previousPosition[axis] = p.position[axis];
        p.position[axis] = now[axis];
        // Movement is the new position minus the old; for example, x from 2 to 5 gives 3. A second
        // call with the same values gives zero.
        p.movement[axis] = now[axis] - p.previousPosition[axis];
        p.previousScale[axis] = p.scale[axis];
        p.scale[axis] = size[axis];
    }
    for (int i = 0; i < 4; ++i) {
        p.previousRotation[i] = p.rotation[i];
        p.rotation[i] = rotation[i];
    }
}

}  // namespace vor
