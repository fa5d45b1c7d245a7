#pragma once
// What bullets and the dynamic attacks objects carry on their own geometry share: the settings
// of their motion or definition, a serial, the owner, the movement of the last frame and the
// hit volume by which they sit in the engine's object index, plus the receiver the hit pass
// chose for them.
#include <cstdint>

#include "engine/field/collision/hit_volume.h"
#include "engine/field/collision/object_index.h"
#include "engine/script/script_object.h"
#include "render3d/maths/LVec.h"

class Da3dObject;

namespace vor {

class BulletManager;
class Engine;
class Object;

// The flag words of motions and dynamic definitions: bit 0 the bullet collides with the map,
// bit 1 strict hits, bit 2 a swept hit volume, bit 3 the hit pass ignores the shot.
inline constexpr uint32_t kMotionMapCollision = 1u << 0;
inline constexpr uint32_t kMotionStrict = 1u << 1;
inline constexpr uint32_t kMotionSwept = 1u << 2;
inline constexpr uint32_t kMotionIgnored = 1u << 3;

struct Shot {
    // Shot flags: bit 0 in the object index, bit 1 a bullet, bits 2 to 4 the settings' bits 1
    // to 3.
    static constexpr uint32_t kIndexed = 1u << 0;
    static constexpr uint32_t kBullet = 1u << 1;
    static constexpr uint32_t kStrict = 1u << 2;
    static constexpr uint32_t kSwept = 1u << 3;
    static constexpr uint32_t kIgnored = 1u << 4;

    // Settings (the motion's or the definition's flag and timeout and its notifies), a new
    // serial, a counted owner and, when the mask without the body bits is nonzero, the index
    // entry with that mask.
    void init(uint32_t settingsFlag, int32_t settingsTimeout, const ScriptObject& settingsNotifies,
              Object* newOwner, uint32_t mask, bool isBullet);
    // Out of the index, the owner dropped, the header cleared.
    void unlink();
    // Drops the owner when it is no longer active; the owner or null.
    Object* activeOwner();
    // Rebuilds the volume from the model's attack spheres (swept shots keep last frame's
    // centres) and moves the entry in the index; no model or a zero radius takes it out.
    void updateHitVolume(const Da3dObject* model, const FixedVec3& position);
    // The non-strict choice: a shot without a receiver takes this one and joins the hit list;
    // one with a receiver takes the new one when its value is greater.
    void chooseReceiver(uint32_t receiverIndex, Object& object, float value);
    // Builds the notification table for the receiver and hands it over.
    void notifyHit(Object& object, uint32_t receiverIndex);

    BulletManager* manager = nullptr;
    uint32_t settingsFlag = 0;
    int32_t settingsTimeout = 0;
    ScriptObject notifies;
    int32_t serial = 0;
    uint32_t flags = 0;
    Object* owner = nullptr;  // counted
    LVec step{0, 0, 0};
    HitVolume volume;
    IndexNode node{{}, nullptr, IndexNode::Kind::Shot};
    float bestValue = 0;
    Object* chosen = nullptr;
    uint32_t receiverIndex = 0;
};

// What bulletDefineDynamic makes: the settings of an object's dynamic attack.
struct DynamicDef {
    uint32_t flag = 0;
    int32_t timeout = 0;
    ScriptObject notifies;
    uint32_t id = 0;
};

// An attack made of the attack spheres of its owner's current geometry, for as long as its
// timeout allows and until it hits.
struct DynamicAttack : Shot {
    // From the owner's update: the owner's geometry when it has attack spheres, else null.
    void follow(const Da3dObject* model);

    int32_t counter = 0;
};

}  // namespace vor
