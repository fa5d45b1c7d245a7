// The hit pass: every active object's two receivers against the shot volumes the object index
// holds near them, strict shots notifying each receiver they touch once per contact, the
// others choosing one receiver, notified after every object was seen.
#include "engine/field/bullet_manager.h"
#include "engine/field/field_engine.h"
#include "engine/field/hit_search.h"
#include "engine/field/object_manager.h"
#include "engine/script/script_vm.h"

namespace vor {

namespace {

constexpr uint32_t kHitterCountdown = 4;

// Every receiver sphere that some shot sphere touches records the shot; a shot new to the
// receiver is notified.
void strictHits(Object& object, uint32_t index, Shot& shot) {
    const bool swept = (shot.flags & Shot::kSwept) != 0;
    for (const HitSphere& mine : object.receivers[index].volume.spheres) {
        for (const HitSphere& theirs : shot.volume.spheres) {
            float value = 0;
            if (!spheresTouch(theirs, mine, swept, value)) continue;
            if (object.recordHitter(index, shot)) shot.notifyHit(object, index);
            break;
        }
    }
}

}  // namespace

void ObjectManager::resolveHits(BulletManager& bullets) {
    ObjectIndex& index = engine_->objectIndex();
    for (const std::unique_ptr<Object>& entry : lists_[Object::Active]) {
        Object& object = *entry;
        for (uint32_t r = 0; r < 2; ++r) {
            const HitReceiver& receiver = object.receivers[r];
            shotsNear(index, receiver, nearShots_);
            for (Shot* shot : nearShots_) {
                float value = 0;
                if ((shot->flags & Shot::kStrict) || (receiver.flag & 1u))
                    strictHits(object, r, *shot);
                else if (closestContact(receiver.volume, shot->volume,
                                        (shot->flags & Shot::kSwept) != 0, value))
                    shot->chooseReceiver(r, object, value);
            }
        }
    }
    for (Shot* shot : bullets.takeHitList())
        if (shot->chosen) shot->notifyHit(*shot->chosen, shot->receiverIndex);
}

bool Object::recordHitter(uint32_t index, const Shot& shot) {
    HitReceiver& receiver = receivers[index];
    int32_t freeEntry = -1;
    for (uint32_t i = 0; i < HitReceiver::kRecentHitters; ++i) {
        if (receiver.countdowns[i] == 0) {
            freeEntry = static_cast<int32_t>(i);
            continue;
        }
        if (receiver.hitters[i] == &shot) {
            receiver.countdowns[i] = kHitterCountdown;
            return false;
        }
    }
    // A full table still notifies the new shot, without remembering it.
    if (freeEntry >= 0) {
        receiver.countdowns[freeEntry] = kHitterCountdown;
        receiver.hitters[freeEntry] = &shot;
    }
    return true;
}

void Object::notifyReceiver(uint32_t index, const ScriptObject& table) {
    HitReceiver& receiver = receivers[index];
    if (receiver.notifies.isNull())
        receiver.notifies = ScriptObject::newArray(engine()->vm()->vm(), 0);
    receiver.notifies.append(table);
    if (receiver.systemDamageNotify.isNull()) return;
    engine()->appendDamageNotify(receiver.systemDamageNotify);
    receiver.systemDamageNotify.reset();
}

}  // namespace vor
