// An object's dynamic attack: a shot made of the attack spheres of its current geometry, taken
// from and returned to the world's bullet manager.
#include "engine/field/bullet_manager.h"
#include "engine/field/field_engine.h"
#include "engine/field/object.h"

namespace vor {

namespace {

BulletManager* bulletsOf(Engine& engine) {
    World* world = engine.world();
    return world ? world->bullets.get() : nullptr;
}

}  // namespace

void Object::setDynamicAttack(const DynamicDef& definition, uint32_t mask) {
    clearDynamicAttack();
    BulletManager* bullets = bulletsOf(*engine());
    if (mask != 0 && bullets) dynamicAttack = &bullets->takeDynamicAttack(definition, *this, mask);
}

void Object::clearDynamicAttack() {
    if (!dynamicAttack) return;
    if (BulletManager* bullets = bulletsOf(*engine())) bullets->retireDynamicAttack(*dynamicAttack);
    dynamicAttack = nullptr;
}

void Object::followDynamicAttack() {
    if (!dynamicAttack) return;
    const bool attacks = currentGeometry && (currentGeometry->flags & Geometry::kHasAttack);
    dynamicAttack->follow(attacks ? &currentGeometry->object : nullptr);
}

}  // namespace vor
