#pragma once
// An entity for the movement suites: a body in the object index (landed while it stands on a
// triangle, airborne otherwise) and a seat on a land triangle, as the field's objects keep them.
#include "engine/field/collision/coll_entity.h"
#include "engine/field/collision/object_index.h"

namespace vor::test {

class TestEntity final : public CollEntity {
public:
    TestEntity(ObjectIndex& index, const FixedVec3& at, int32_t radius, int32_t height);
    ~TestEntity();

    const FixedVec3& position() const override { return position_; }
    void setLandTriangle(CollTriangle* triangle, const FixedVec3& at) override;

    CollTriangle* land() const { return land_; }

private:
    void index();

    ObjectIndex& index_;
    FixedVec3 position_;
    CollTriangle* land_ = nullptr;
};

}  // namespace vor::test
