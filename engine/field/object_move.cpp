// An object's movement of one frame: the solver of its move mode with the requests it fills,
// and its body cylinder placed in the object index afterwards.
#include "engine/field/collision/vec_math.h"
#include "engine/field/field_engine.h"
#include "engine/field/map.h"
#include "engine/field/object.h"
#include "engine/field/object_manager.h"
#include "engine/simulation/angles.h"

namespace vor {

FixedVec3 Object::basePosition() const {
    return {offsetFixed(position_.x, body.bottom), offsetFixed(position_.y, body.bottom),
            offsetFixed(position_.z, body.bottom)};
}

FixedVec3 Object::fromBase(const FixedVec3& base) const {
    const int64_t back = -int64_t{body.bottom};
    return {offsetFixed(base.x, back), offsetFixed(base.y, back), offsetFixed(base.z, back)};
}

// Stands on the solver's result triangle (or none) at its position, shifted back from the
// base; the move's direction is that of the step taken.
void Object::takeMove(CollTriangle* triangle, const FixedVec3& base) {
    const FixedVec3 before = position_;
    if (landTriangle) landTriangle->removeRider(rider);
    landTriangle = triangle;
    if (triangle) triangle->addRider(rider);
    position_ = fromBase(base);
    const float scale = 1.0f / 1024.0f;
    const LVec step{static_cast<float>(int64_t{position_.x} - before.x) * scale,
                    static_cast<float>(int64_t{position_.y} - before.y) * scale,
                    static_cast<float>(int64_t{position_.z} - before.z) * scale};
    LVec::Normalize(step, direction);
}

// Land mode without a land triangle acts as mode none for the frame: the land solver needs
// one to start from; the mode stays, so the walk resumes once the object stands on land.
void Object::updateMovement() {
    if (body.radius == 0 && currentGeometry && (currentGeometry->flags & Geometry::kHasBody))
        computeBodyCylinder();
    resultFlags = 0;
    switch (moveMode) {
    case MoveLand:
        if (landTriangle)
            moveInLand();
        else
            queryUnder();
        break;
    case MoveAir:
        moveInAir();
        break;
    case MoveMap:
        break;
    default:
        if (!landTriangle)
            queryUnder();
        else if (flags & kPushPending)
            pushFromLanded();
        break;
    }
    placeInIndex();
}

void Object::pushFromLanded() {
    pushRequest.entity = &body;
    pushRequest.triangle = landTriangle;
    pushRequest.position = basePosition();
    MapSpace s = space();
    if (!pushApart(s, pushRequest)) {
        flags &= ~kPushPending;
        return;
    }
    takeMove(pushRequest.resultTriangle, pushRequest.resultPosition);
    underTriangle = landTriangle;
    groundHeight = position_.y;
}

void Object::moveInLand() {
    const int32_t offset = (flags & kLandAbsolute) ? 0 : facing;
    landRequest.entity = &body;
    landRequest.triangle = landTriangle;
    landRequest.position = basePosition();
    landRequest.budget = speed;
    landRequest.angle = kel::wrapAngle(kel::wrapAngle(moveDirection) + offset);
    MapSpace s = space();
    vor::moveLand(s, landRequest);
    takeMove(landRequest.resultTriangle, landRequest.resultPosition);
    underTriangle = landTriangle;
    const uint32_t bits = landRequest.resultFlags;
    if (bits & kLandStuck) resultFlags |= kResultStuck;
    if (bits & kLandStopped) resultFlags |= kResultStopped;
    if (bits & kLandSteep) resultFlags |= kResultSteep;
    reflect = landRequest.reflection;
    groundHeight = position_.y;
}

void Object::moveInAir() {
    const int32_t offset = (flags & kAirAbsolute) ? 0 : facing;
    airRequest.position = basePosition();
    airRequest.verticalSpeed = verticalSpeed;
    airRequest.horizontalSpeed = speed;
    airRequest.angle = kel::wrapAngle(kel::wrapAngle(moveDirection) + offset);
    airRequest.landTriangle = (flags & kKeepLand) ? landTriangle : nullptr;
    MapSpace s = space();
    vor::moveAir(s, airRequest);
    flags = (flags & ~kKeepLand) | kPushPending;
    takeMove(airRequest.resultTriangle, airRequest.resultPosition);
    if (airRequest.resultCode & kAirWall) resultFlags |= kResultStopped;
    if (airRequest.resultCode & kAirCeiling) resultFlags |= kResultCeiling;
    reflect = airRequest.reflection;
    if (landTriangle) {
        underTriangle = landTriangle;
        groundHeight = position_.y;
    } else {
        queryUnder();
    }
}

// Landed bodies block walkers; airborne ones only count for queries.
void Object::placeInIndex() {
    body.x = position_.x;
    body.y = position_.y;
    body.z = position_.z;
    ObjectIndex& index = engine()->objectIndex();
    if (flags & kNoIndex) {
        index.indexRemove(body.node);
        index.indexSetMask(0, body.node);
        return;
    }
    const int64_t r = body.radius;
    index.indexInsert(
        {offsetFixed(body.x, -r), offsetFixed(body.y, body.bottom), offsetFixed(body.z, -r)},
        {offsetFixed(body.x, r), offsetFixed(body.y, body.top), offsetFixed(body.z, r)}, body.node);
    index.indexSetMask(landTriangle ? kIndexLanded : kIndexAirborne, body.node);
}

}  // namespace vor
