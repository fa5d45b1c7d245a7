/*
 * Keeps the entity's body box in ObjectIndex in step with its position, and its rider entry on at
 * most one land triangle. Construction indexes it at once, each setLandTriangle moves it and
 * indexes it again, and destruction removes both entries.
 */
#include "tests/engine/field/support/test_entity.h"

namespace vor::test {

TestEntity::TestEntity(ObjectIndex& index, const FixedVec3& at, int32_t radius, int32_t height)
    : index_(index), position_(at) {
    // The squared radius is stored ahead of time; bottom 0 puts the box from the foot up to
    // height.
    body.radius = radius;
    body.radiusSquared = radius * radius;
    body.top = height;
    body.bottom = 0;
    body.node.owner = this;
    this->index();
}

TestEntity::~TestEntity() {
    if (land_) land_->removeRider(rider);
    index_.indexRemove(body.node);
}

void TestEntity::setLandTriangle(CollTriangle* triangle, const FixedVec3& at) {
    position_ = at;
    // Leaving the old triangle before joining the new one keeps the rider on at most one triangle;
    // a null triangle leaves the entity airborne.
    if (land_) land_->removeRider(rider);
    land_ = triangle;
    if (land_) land_->addRider(rider);
    index();
}

void TestEntity::index() {
    body.x = position_.x;
    body.y = position_.y;
    body.z = position_.z;
    // The box reaches radius either way in x and z around the position.
    index_.indexInsert({body.x - body.radius, body.y + body.bottom, body.z - body.radius},
                       {body.x + body.radius, body.y + body.top, body.z + body.radius}, body.node);
    // The index mask follows whether the entity stands on a triangle.
    index_.indexSetMask(land_ ? kIndexLanded : kIndexAirborne, body.node);
}

}  // namespace vor::test
