#pragma once
// An entity's body as the object index holds it: a vertical cylinder around its position.
#include <cstdint>

#include "engine/field/collision/object_index.h"

namespace vor {

// Index flags of the bodies of entities standing on land (the ones walkers run into) and of
// those in the air.
constexpr uint32_t kIndexLanded = 1u << 24;
constexpr uint32_t kIndexAirborne = 1u << 25;
// Both: bits that only bodies carry, kept out of every mask a script gives a shot.
constexpr uint32_t kIndexBodies = kIndexLanded | kIndexAirborne;

class CollEntity;

struct CollCylinder {
    int32_t x = 0, y = 0, z = 0;  // the entity's position (fixed)
    int32_t radius = 0;
    int32_t radiusSquared = 0;
    int32_t top = 0, bottom = 0;  // relative to y
    IndexNode node;               // its entry in the object index
    CollEntity* entity =
        nullptr;  // the entity the body belongs to, when collision parts may move it

    // The cylinder whose index entry this is.
    static CollCylinder* of(IndexNode* node);
};

}  // namespace vor
