/*
 * Runs the shared life of a shot. init sets its settings, a serial and a counted owner, and enters
 * it in the object index. updateHitVolume keeps its volume there frame by frame. The hit pass
 * picks a receiver through chooseReceiver, notifyHit sends that receiver a table describing the
 * hit, and unlink takes it all down. DynamicAttack::follow drives an attack's volume from its
 * owner's geometry until a timeout, the loss of the owner or a receiver ends it.
 */
#include "engine/field/shot.h"

#include <cmath>

#include "engine/field/bullet_manager.h"
#include "engine/field/collision/coll_cylinder.h"
#include "engine/field/field_engine.h"
#include "engine/field/object.h"
#include "engine/script/script_vm.h"
#include "engine/simulation/angles.h"

namespace vor {

namespace {

// When both horizontal components are below this, notifyHit takes the receiver's facing instead of
// atan2.
constexpr float kFlat = 0.00001f;
constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace

void Shot::init(uint32_t flag, int32_t settingTimeout, const ScriptObject& settingNotifies,
                Object* newOwner, uint32_t mask, bool isBullet) {
    settingsFlag = flag;
    settingsTimeout = settingTimeout;
    notifies = settingNotifies;
    serial = manager->nextSerial();
    // Settings bits 1 to 3 move up one into shot bits 2 to 4. For example, flag 0b0110 (strict and
    // swept) gives 0b1100. Settings bit 0 would land on kBullet, but the mask drops it.
    flags = (isBullet ? kBullet : 0u) | ((flag << 1) & (kStrict | kSwept | kIgnored));
    owner = newOwner;
    if (owner) owner->addRef();
    step = {0, 0, 0};
    volume = HitVolume{};
    bestValue = 0;
    chosen = nullptr;
    receiverIndex = 0;
    // A script's mask may hold any bits; the body bits would let the body queries find the
    // shot.
    mask &= ~kIndexBodies;
    // A shot whose mask is 0 after this is never flagged kIndexed, and updateHitVolume then
    // returns at once for it.
    if (mask != 0) {
        flags |= kIndexed;
        node.owner = this;
        manager->engine().objectIndex().indexSetMask(mask, node);
    }
}

void Shot::unlink() {
    if (manager) manager->engine().objectIndex().indexRemove(node);
    releaseObject(owner);
    notifies.reset();
    flags = 0;
    chosen = nullptr;
    volume = HitVolume{};
}

Object* Shot::activeOwner() {
    if (owner && owner->state != Object::Active) releaseObject(owner);
    return owner;
}

void Shot::updateHitVolume(const Da3dObject* model, const FixedVec3& position) {
    if (!(flags & kIndexed)) return;
    ObjectIndex& index = manager->engine().objectIndex();
    if (model && model->instance) {
        if (flags & kSwept)
            volume.buildFromGroups(*model, HitVolume::kBulletType, position);
        else
            volume.buildForBullet(*model, position);
    } else {
        volume = HitVolume{};
    }
    // A radius of 0 means no volume, so the node leaves the index instead of keeping a stale box.
    if (volume.radius > 0.0f)
        index.indexInsert(volume.boxMin, volume.boxMax, node);
    else
        index.indexRemove(node);
}

void Shot::chooseReceiver(uint32_t index, Object& object, float value) {
    if (!chosen) {
        chosen = &object;
        receiverIndex = index;
        bestValue = value;
        // Only the first choice joins the hit list. Later candidates replace the receiver without
        // listing the shot again.
        manager->joinHitList(*this);
        return;
    }
    // Greater, not smaller: content is tuned to this choice.
    if (value > bestValue) {
        chosen = &object;
        receiverIndex = index;
        bestValue = value;
    }
}

void Shot::notifyHit(Object& object, uint32_t index) {
    Engine& engine = manager->engine();
    const KeyTable& keys = engine.keys();
    ScriptObject table = ScriptObject::newTable(engine.vm()->vm());
    table.setIntByKey(keys[FieldKey::Marker], serial);
    table.setObjectByKey(keys[FieldKey::Notifies], notifies);
    LVec direction = step;
    // A non-bullet takes the direction from its owner to the receiver in fixed point, divided by
    // 1024. For example, to.x 3072 and from.x 1024 give x 2.0. The subtraction is done in int64 so
    // that the difference of two int32 values cannot overflow.
    if (!(flags & kBullet)) {
        direction = {0, 0, 0};
        if (owner) {
            const FixedVec3& to = object.position();
            const FixedVec3& from = owner->position();
            direction = {static_cast<float>(int64_t{to.x} - from.x) / 1024.0f,
                         static_cast<float>(int64_t{to.y} - from.y) / 1024.0f,
                         static_cast<float>(int64_t{to.z} - from.z) / 1024.0f};
        }
    }
    // With x and z both near zero (a vertical step, or no owner), the angle is the receiver's
    // facing, negated and divided by 1024.
    const float angle = std::fabs(direction.x) > kFlat || std::fabs(direction.z) > kFlat
                            ? std::atan2(direction.x, direction.z)
                            : -static_cast<float>(object.facing) / 1024.0f;
    // The angle is wrapped in radians and then converted to degrees. For example, direction (1, 0,
    // 0) gives atan2(1, 0) = π/2, so rotXZ is 90.
    table.setFloatByKey(keys[FieldKey::RotXZ], kel::wrapRadians(angle) * kRadiansToDegrees);
    object.notifyReceiver(index, table);
}

void DynamicAttack::follow(const Da3dObject* model) {
    Object* current = activeOwner();
    // A timeout of 0 means no limit. Otherwise counter rises once per followed frame, so the
    // volume is updated for timeout frames.
    const bool running = settingsTimeout == 0 || counter < settingsTimeout;
    if (current && running && !chosen) {
        ++counter;
        updateHitVolume(model, current->position());
        return;
    }
    // When the owner is gone, the time has run out or a receiver was chosen, the node leaves the
    // index and the attack can no longer be found by queries.
    if (manager) manager->engine().objectIndex().indexRemove(node);
}

}  // namespace vor
