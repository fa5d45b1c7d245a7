/*
 * Gathers the spheres of one collision-group type from a model instance into fixed-point form and
 * tests sets against each other. fromModel rebuilds the set from scratch on every call. intersects
 * rejects early on the bounding spheres before checking every pair of members.
 */
#include "engine/action/shapes/sphere_set.h"

#include "model3d/L3DObjectInstance.h"

namespace kel {

namespace {

Sphere sphereOf(const float centre[3], float radius) {
    Sphere s;
    s.centre.setFromFloat({centre[0], centre[1], centre[2]});
    s.radius = toFixed(radius);
    return s;
}

}  // namespace

void SphereSet::fromModel(const L3DObjectInstance* instance, uint32_t type,
                          const FixedVec3& position) {
    members.clear();
    bounds = Sphere{position, 0};
    // Because the set is reset before this check, a null instance or an out-of-range type leaves
    // an empty set at the position.
    if (!instance || type >= L3DBoundingSphereTable::TypeCount) return;
    auto& groups = const_cast<L3DObjectInstance*>(instance)->collGroups;
    for (auto it = groups._GetFirstNode(); it != groups._GetEndNode(); it = it.Next()) {
        const L3DCollGroupInstance& group = *it.GetRef();
        if (!group.enabled() || !group.group || group.group->type != type) continue;
        for (uint32_t i = 0; i < group.sphereCount; ++i)
            members.push_back(sphereOf(group.spheres[i].centre, group.spheres[i].radius));
    }
    if (members.empty()) return;
    // The instance's bounding sphere is taken only when at least one member was gathered.
    const L3DBoundingSphere& b = instance->bounds.current[type];
    bounds = sphereOf(b.centre, b.radius);
}

bool spheresTouch(const Sphere& a, const Sphere& b) {
    const LVec ca = a.centre.toFloat();
    const LVec cb = b.centre.toFloat();
    // The radii are summed as floats, so two large fixed-point radii cannot overflow int32.
    const float reach = (static_cast<float>(a.radius) + static_cast<float>(b.radius)) / kFixedOne;
    const float dx = ca.x - cb.x, dy = ca.y - cb.y, dz = ca.z - cb.z;
    return reach * reach >= dx * dx + dy * dy + dz * dz;
}

bool intersects(const SphereSet& a, const SphereSet& b) {
    if (!spheresTouch(a.bounds, b.bounds)) return false;
    for (const Sphere& sa : a.members)
        for (const Sphere& sb : b.members)
            if (spheresTouch(sa, sb)) return true;
    return false;
}

}  // namespace kel
