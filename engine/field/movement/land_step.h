#pragma once
// The pieces of the land walk: the walker's strategies, one step inside a triangle (ending on
// an edge or a vertex when the step leaves it) and the choice of the next triangle around a
// vertex.
#include <cstdint>

#include "engine/field/collision/coll_triangle.h"

namespace vor {

// Where a land walk stands during one call.
struct WalkState {
    CollTriangle* triangle = nullptr;
    FixedVec3 position;
    uint32_t flags = 0;
    int32_t budget = 0;
    LVec direction{};
    LVec reflection{};
    float factor = 0;
};

// How the walker moves: its direction on a triangle, its displacement (units) for a budget,
// the cost (fixed) of a move between two points (units); and the triangles it entered without
// moving.
struct WalkVisitor {
    static constexpr uint32_t kVisitedCapacity = 13;

    LVec (*directionOn)(const CollTriangle& triangle, const LVec& direction) = nullptr;
    LVec (*displacement)(const LVec& direction, int32_t budget, float factor) = nullptr;
    int32_t (*cost)(const LVec& from, const LVec& to, int32_t budget, float factor) = nullptr;
    float factor = 0;
    uint32_t visitedCount = 0;
    CollTriangle* visited[kVisitedCapacity] = {};

    bool hasVisited(const CollTriangle* triangle) const;
};

// The plain strategies of a walker that does not start on a steep triangle: along the facing
// in the triangle's plane, the budget's length, paid by the distance.
WalkVisitor plainWalkVisitor();
// The slip strategies of a walker that starts on a steep triangle: straight downhill, the
// budget's horizontal length with a fall of at most the factor, paid by the longer of the two.
WalkVisitor slipWalkVisitor();

// One step from the state's position in the state's triangle.
struct LandStep {
    bool moved = false;
    FixedVec3 end;
    int32_t cost = 0;
    CollTriangle* next = nullptr;  // the triangle the walk goes on in, or null
};
LandStep stepInTriangle(const WalkState& state, const WalkVisitor& visitor);

// The triangle of the fan (null-terminated) the walker goes on in, or null.
CollTriangle* chooseFromFan(CollTriangle* const* fan, const WalkState& state,
                            const WalkVisitor& visitor);

}  // namespace vor
