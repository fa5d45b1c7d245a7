#pragma once
// The volume with which an object's receivers and attacks, and a bullet, take part in hits: the
// collision spheres of a model instance for one collision-group type, the sphere that bounds
// them over the last frame's movement, and the fixed-point box that covers that movement plus
// one world unit on every side.
#include <cstdint>
#include <vector>

#include "engine/simulation/fixed_point.h"
#include "foundation/DList.h"
#include "model3d/L3DCollGroupInstance.h"

class Da3dObject;

namespace vor {

struct HitSphere {
    float previous[3];
    float current[3];
    float radius;
};

struct HitVolume {
    // The collision-group type of bullets' attack spheres.
    static constexpr uint32_t kBulletType = 4;

    L3DBoundingSphere bounds;
    float previousCentre[3] = {};
    float centre[3] = {};
    float radius = 0.0f;
    std::vector<HitSphere> spheres;
    kel::FixedVec3 boxMin;
    kel::FixedVec3 boxMax;

    // The spheres of the enabled groups of the type and the box over the movement of the
    // instance's bounding sphere of that type from the previous frame; without spheres or with
    // a zero bounding radius a zero box and a bounding sphere of radius 0 at the position.
    void buildFromGroups(const Da3dObject& model, uint32_t type, const kel::FixedVec3& position);
    // The attack spheres (type 4) at their current centres and the box around the current
    // bounding sphere alone.
    void buildForBullet(const Da3dObject& model, const kel::FixedVec3& position);

    // The same over an instance's groups and bounding-sphere table.
    void buildFromGroups(mirel::DList<L3DCollGroupInstance>& groups,
                         const L3DBoundingSphereTable& table, uint32_t type,
                         const kel::FixedVec3& position);
    void buildForBullet(mirel::DList<L3DCollGroupInstance>& groups,
                        const L3DBoundingSphereTable& table, const kel::FixedVec3& position);

private:
    // The spheres of the enabled groups of the type; `currentOnly` stores the current centre
    // in both fields. False when none was appended.
    bool collect(mirel::DList<L3DCollGroupInstance>& groups, uint32_t type, bool currentOnly);
    // The box from the lower and upper corners in world units.
    void setBox(const float (&low)[3], const float (&high)[3]);
    // Zero box, bounding sphere of radius 0 at the position.
    void setEmpty(const kel::FixedVec3& position);
};

}  // namespace vor
