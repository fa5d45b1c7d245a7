#pragma once
// The wall sweep that land walks, air moves and collision parts share: a sphere moved along a
// segment against the wall layer of the mesh.
#include <cstdint>

#include "engine/field/collision/coll_mesh.h"

namespace vor {

enum SweepResult : int32_t { SweepClear = 0, SweepContact = 1, SweepStartContact = 2 };

// What a sweep found besides its result.
struct SweepOutcome {
    FixedVec3 position;   // where the sphere's foot stops (the start for a start contact)
    FixedVec3 remaining;  // the displacement left, pushed out of the wall
    float angle = 0;      // pi - the angle between the wall's normal and the move: 0 head-on
    LVec reflection{};    // the move reflected about the wall's normal, in units
};

// The best contact of a sphere's sweep so far: none, a contact at the start (the sphere
// already touches a wall it moves against; the nearest to its plane wins) or the earliest touch
// along the move.
struct SphereContact {
    const CollTriangle* triangle = nullptr;
    bool atStart = false;
    float value = 0;   // the contact's t, or -|distance to the plane| for a contact at the start
    LVec centre{};     // the centre at the contact
    LVec normalSum{};  // of the walls touched at the start
    uint32_t startContacts = 0;
};

// The sphere at `centre` (units) moving by `move` against one triangle, with r1 = radius +
// 1e-5 and r2 = radius^2 + 1e-5; a start contact is never replaced by a later contact.
void sweepSphere(const CollTriangle& triangle, const LVec& centre, const LVec& move, float r1,
                 float r2, SphereContact& best);

// Moves a sphere of the given radius whose centre is the foot raised by `heightOffset` from
// `start` to `end` against the walls facing the move. `direction` is the walker's own
// direction (its horizontal part gives the angle); `retryCounter` is the map's counter of wall
// contacts (0 to 3), which widens each contact's push-out a little. The outcome is set unless
// the result is SweepClear.
SweepResult sweepPoint(CollMesh& mesh, SweepOutcome& out, const FixedVec3& start,
                       const FixedVec3& end, int32_t radius, const LVec& direction,
                       int32_t heightOffset, uint32_t& retryCounter);

}  // namespace vor
