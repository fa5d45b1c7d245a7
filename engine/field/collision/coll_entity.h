#pragma once
// What collision parts need of the entities they carry, lift and push (the field engine's
// objects): the body in the object index, the link in the rider list of the land triangle the
// entity stands on, its position (its foot) and the way it takes a seat.
#include "engine/field/collision/coll_cylinder.h"
#include "engine/field/collision/coll_triangle.h"
#include "engine/field/collision/vec_math.h"

namespace vor {

class CollEntity {
public:
    CollEntity() {
        body.entity = this;
        rider.entity = this;
    }
    CollEntity(const CollEntity&) = delete;
    CollEntity& operator=(const CollEntity&) = delete;

    virtual const FixedVec3& position() const = 0;
    // Stands the entity at the position on the triangle, or on none: it leaves the rider list
    // of its land triangle and joins the new one's.
    virtual void setLandTriangle(CollTriangle* triangle, const FixedVec3& position) = 0;

    // The top of its vertical extent: the position raised by the body's height.
    int32_t top() const { return offsetFixed(position().y, int64_t{body.top} - body.bottom); }

    CollCylinder body;
    RiderLink rider;

protected:
    ~CollEntity() = default;
};

}  // namespace vor
