/*
 * Implements the sphere contact tests and the near-shot query that the hit pass is built from.
 * shotsNear narrows the index's collection by mask, the ignore flag and bounding spheres;
 * closestContact then scores the survivors pair by pair through spheresTouch.
 */
#include "engine/field/hit_search.h"

#include <limits>

#include "engine/field/collision/swept_sphere.h"

namespace vor {

namespace {

LVec vec(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

float squaredDistance(const float (&a)[3], const float (&b)[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

bool spheresTouch(const HitSphere& shot, const HitSphere& receiver, bool swept, float& value) {
    const float sum = shot.radius + receiver.radius;
    if (swept)
        return sweptSphereHit(vec(shot.previous), vec(shot.current), vec(receiver.previous),
                              vec(receiver.current), sum, value);
    value = squaredDistance(shot.current, receiver.current);
    return value <= sum * sum;
}

bool closestContact(const HitVolume& receiver, const HitVolume& shot, bool swept, float& best) {
    // best is reset here, so on a false return it holds the float maximum rather than the caller's
    // earlier value.
    best = std::numeric_limits<float>::max();
    bool any = false;
    for (const HitSphere& mine : receiver.spheres) {
        for (const HitSphere& theirs : shot.spheres) {
            float value = 0;
            if (spheresTouch(theirs, mine, swept, value) && value < best) {
                best = value;
                any = true;
            }
        }
    }
    return any;
}

void shotsNear(ObjectIndex& index, const HitReceiver& receiver, std::vector<Shot*>& found) {
    found.clear();
    const L3DBoundingSphere& bounds = receiver.volume.bounds;
    // A NaN radius also fails the positive check.
    if (receiver.mask == 0 || !(bounds.radius > 0.0f)) return;
    // Unlike the hit pass, this query also restricts the collection to shot nodes. The span is
    // read to its end before any other query is made.
    for (IndexNode* node : index.indexCollect(receiver.volume.boxMin, receiver.volume.boxMax,
                                              receiver.mask, IndexNode::Kind::Shot)) {
        Shot& shot = *static_cast<Shot*>(node->owner);
        if (shot.flags & Shot::kIgnored) continue;
        const float reach = bounds.radius + shot.volume.bounds.radius;
        if (squaredDistance(bounds.centre, shot.volume.bounds.centre) <= reach * reach)
            found.push_back(&shot);
    }
}

}  // namespace vor
