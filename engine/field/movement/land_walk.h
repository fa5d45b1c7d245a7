#pragma once
// The land walk: a walker carried across land triangles through their edge neighbours and
// vertex fans, sliding along walls and landed objects, and stopping where the slope class of
// the ground changes.
#include <cstdint>

#include "engine/field/collision/move_requests.h"
#include "engine/field/movement/land_step.h"

namespace vor {

// What stays fixed during one land move.
struct WalkContext {
    CollMesh& mesh;
    ObjectIndex& objects;
    uint32_t& retryCounter;
    const CollCylinder* entity = nullptr;
    int32_t radius = 0;
    int32_t height = 0;
    int32_t slideLimit = kNoLimit;
    int32_t slipLimit = kNoLimit;
    bool startSteep = false;  // the walk began on a triangle at or above the slip limit
};

// Walks from the state on, at most `depth` slides deep: true when the walk made progress and
// may go on with the budget left.
bool walkLand(const WalkContext& context, WalkState& state, WalkVisitor& visitor, int depth);

}  // namespace vor
