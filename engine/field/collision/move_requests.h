#pragma once
// The records through which an object asks the movement solvers for one frame of movement: it
// fills the inputs, the solver writes the results into the same record. Each object owns one of
// each kind; the map the solvers move in is a MapSpace.
#include <cstdint>

#include "engine/field/collision/coll_cylinder.h"
#include "engine/field/collision/coll_triangle.h"
#include "engine/field/collision/map_collision.h"

namespace vor {

// What the solvers of one map work on: its collision (mesh, layers, groups), the engine's
// object index and the map's counter of wall contacts (0 to 3). The solvers run in the order
// the objects call them, and that counter and the shared result lists of the two indexes make
// the order part of the simulation.
struct MapSpace {
    MapCollision& collision;
    ObjectIndex& objects;
    uint32_t& retryCounter;
};

// Land-move results.
constexpr uint32_t kLandStuck = 1u << 0;    // no way on, or no progress
constexpr uint32_t kLandStopped = 1u << 1;  // stopped at a wall or a landed object
constexpr uint32_t kLandSteep = 1u << 2;    // the result triangle is at or above the slip limit
// Land-move options.
constexpr uint32_t kSlideLimitValid = 1u << 0;
constexpr uint32_t kSlipLimitValid = 1u << 1;
// A limit that is not valid.
constexpr int32_t kNoLimit = 2147483647;

struct LandMoveRequest {
    const CollCylinder* entity = nullptr;  // the walker's own body, which never blocks it
    CollTriangle* triangle = nullptr;      // where it stands; must not be null
    int32_t radius = 0;
    int32_t height = 0;
    FixedVec3 position;  // foot
    int32_t budget = 0;  // distance this frame; 0 or less is no move
    int32_t angle = 0;   // facing (sin, 0, cos), 1/1024 radian
    uint32_t options = 0;
    int32_t slideLimit = 0;  // 1/1024 radian
    int32_t slipLimit = 0;   // 1/1024 radian
    int32_t slipFall = 0;    // the largest fall per budget while slipping down a steep slope

    CollTriangle* resultTriangle = nullptr;
    FixedVec3 resultPosition;
    uint32_t resultFlags = 0;
    LVec reflection{};  // the walked move reflected about the last wall touched
};

// Air-move result codes.
constexpr uint32_t kAirWall = 1u << 0;
constexpr uint32_t kAirCeiling = 1u << 1;

struct AirMoveRequest {
    int32_t radius = 0;
    int32_t height = 0;
    FixedVec3 position;
    int32_t verticalSpeed = 0;    // per frame, positive up
    int32_t horizontalSpeed = 0;  // per frame
    int32_t angle = 0;
    CollTriangle* landTriangle = nullptr;  // the land the entity leaves, or null
    uint32_t options = 0;                  // bit 0: slide limit valid
    int32_t slideLimit = 0;

    CollTriangle* resultTriangle = nullptr;  // landed on (or kept on a refused take-off)
    FixedVec3 resultPosition;
    uint32_t resultCode = 0;
    LVec reflection{};
};

struct PushRequest {
    const CollCylinder* entity = nullptr;
    CollTriangle* triangle = nullptr;
    int32_t radius = 0;
    int32_t height = 0;
    FixedVec3 position;

    CollTriangle* resultTriangle = nullptr;
    FixedVec3 resultPosition;
};

// Map-move flags.
constexpr uint32_t kMapRelink = 1u << 0;          // unlink and link again around the move
constexpr uint32_t kMapNoPushDown = 1u << 1;      // never push entities down
constexpr uint32_t kMapNoPushSideways = 1u << 2;  // never push entities sideways
constexpr uint32_t kMapFullDistance = 1u << 3;    // always move the whole horizontal distance

struct MapMoveRequest {
    int32_t verticalMove = 0;
    int32_t horizontalMove = 0;
    int32_t angle = 0;  // horizontal direction (sin, 0, cos), 1/1024 radian
    uint32_t flags = 0;

    FixedVec3 resultPosition;
};

// One frame of land movement.
void moveLand(MapSpace& space, LandMoveRequest& request);
// One frame of air movement.
void moveAir(MapSpace& space, AirMoveRequest& request);
// Moves the entity a little away from the first landed object it overlaps: true when it did.
bool pushApart(MapSpace& space, PushRequest& request);

}  // namespace vor
