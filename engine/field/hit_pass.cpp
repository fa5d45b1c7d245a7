// The hit pass: every active object's two receivers against the shot volumes the object index
// holds near them, strict shots notifying each receiver they touch once per contact, the
// others choosing one receiver, notified after every object was seen.
#include <algorithm>
#include <limits>

#include "engine/field/bullet_manager.h"
#include "engine/field/field_engine.h"
#include "engine/field/object_manager.h"
#include "engine/field/swept_sphere.h"
#include "engine/script/script_vm.h"

namespace vor {

namespace {

// An entry whose countdown is 0 counts as free. recordHitter writes this value when it stores a
// shot or finds the shot already stored.
constexpr uint32_t kHitterCountdown = 4;

LVec vec(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

float squaredDistance(const float (&a)[3], const float (&b)[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Whether the shot sphere touches the receiver sphere; value is the squared distance of their
// current centres or, swept, the contact time.
bool touches(const HitSphere& shot, const HitSphere& receiver, bool swept, float& value) {
    const float sum = shot.radius + receiver.radius;
    if (swept)
        return sweptSphereHit(vec(shot.previous), vec(shot.current), vec(receiver.previous),
                              vec(receiver.current), sum, value);
    value = squaredDistance(shot.current, receiver.current);
    return value <= sum * sum;
}

// The inner loop stops at the first shot sphere that touches each receiver sphere. When the shot
// was stored on an earlier sphere, recordHitter returns false, so that receiver is not notified
// again.
void strictHits(Object& object, uint32_t index, Shot& shot) {
    const bool swept = (shot.flags & Shot::kSwept) != 0;
    for (const HitSphere& mine : object.receivers[index].volume.spheres) {
        for (const HitSphere& theirs : shot.volume.spheres) {
            float value = 0;
            if (!touches(theirs, mine, swept, value)) continue;
            if (object.recordHitter(index, shot)) shot.notifyHit(object, index);
            break;
        }
    }
}

// The smallest value over all touching sphere pairs goes to the shot's chooseReceiver. Whether the
// value is a squared distance or a contact time depends on the shot's swept flag, so it is the
// same kind for every call made with that shot.
void chooseHits(Object& object, uint32_t index, Shot& shot) {
    const bool swept = (shot.flags & Shot::kSwept) != 0;
    float best = std::numeric_limits<float>::max();
    bool any = false;
    for (const HitSphere& mine : object.receivers[index].volume.spheres) {
        for (const HitSphere& theirs : shot.volume.spheres) {
            float value = 0;
            if (touches(theirs, mine, swept, value) && value < best) {
                best = value;
                any = true;
            }
        }
    }
    if (any) shot.chooseReceiver(index, object, best);
}

}  // namespace

void ObjectManager::resolveHits(BulletManager& bullets) {
    ObjectIndex& index = engine_->objectIndex();
    for (const std::unique_ptr<Object>& entry : lists_[Object::Active]) {
        Object& object = *entry;
        for (uint32_t r = 0; r < 2; ++r) {
            HitReceiver& receiver = object.receivers[r];
            const L3DBoundingSphere& bounds = receiver.volume.bounds;
            // The negated comparison also skips a NaN radius, not only 0 or a negative one.
            if (receiver.mask == 0 || !(bounds.radius > 0.0f)) continue;
            // The collection is reused by the next query: copy the shots out first.
            const std::span<IndexNode* const> found =
                index.indexCollect(receiver.volume.boxMin, receiver.volume.boxMax, receiver.mask);
            collected_.assign(found.begin(), found.end());
            for (IndexNode* node : collected_) {
                Shot& shot = *static_cast<Shot*>(node->owner);
                if (shot.flags & Shot::kIgnored) continue;
                // This is a cheap bounding-sphere rejection before the per-sphere tests. For
                // example, radii 2 and 3 give a reach of 5, so centres 6 apart (36 > 25) skip the
                // shot.
                const float reach = bounds.radius + shot.volume.bounds.radius;
                if (squaredDistance(bounds.centre, shot.volume.bounds.centre) > reach * reach)
                    continue;
                // Bit 0 of the receiver's flag makes every shot strict for that receiver only.
                if ((shot.flags & Shot::kStrict) || (receiver.flag & 1u))
                    strictHits(object, r, shot);
                else
                    chooseHits(object, r, shot);
            }
        }
    }
    // Non-strict shots are notified only here, after every object has offered its receivers. A
    // shot that collected no choice has no chosen object and notifies nothing.
    for (Shot* shot : bullets.takeHitList())
        if (shot->chosen) shot->notifyHit(*shot->chosen, shot->receiverIndex);
}

// The scan runs over all entries. Only entries with a nonzero countdown are compared with the
// shot, and the last free entry seen is the one that gets reused. A match refreshes that entry's
// countdown and reports no new hit.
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

// The notification array is created on the first notification. A pending system damage notify is
// handed to the engine once and then reset, so later notifications of the same receiver do not
// resend it.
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
