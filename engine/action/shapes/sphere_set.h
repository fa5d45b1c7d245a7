#pragma once
// Sphere sets: the spheres of one collision-group type of an object's model (body spheres,
// attack spheres) in 1/1024 units, with the bounding sphere around them.
#include <cstdint>
#include <vector>

#include "engine/simulation/fixed_point.h"

class L3DObjectInstance;

namespace kel {

// Collision-group types.
inline constexpr uint32_t kCylinderGroup = 0;
inline constexpr uint32_t kBodyGroup = 3;
inline constexpr uint32_t kAttackGroup = 4;

struct Sphere {
    FixedVec3 centre;
    int32_t radius = 0;
};

struct SphereSet {
    Sphere bounds;
    std::vector<Sphere> members;

    // The spheres of the instance's enabled groups of the type (world centre and radius x 1024,
    // rounded) and the instance's bounding sphere of that type; without any (or without an
    // instance) the set is {position, radius 0} with no members.
    void fromModel(const L3DObjectInstance* instance, uint32_t type, const FixedVec3& position);
    bool empty() const { return members.empty(); }
};

// Whether two spheres touch: (ra + rb)^2 >= squared centre distance, in floats of world units.
bool spheresTouch(const Sphere& a, const Sphere& b);
// False unless the bounding spheres touch; then whether any pair of members touches.
bool intersects(const SphereSet& a, const SphereSet& b);

}  // namespace kel
