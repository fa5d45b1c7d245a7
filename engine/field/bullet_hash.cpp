// The bullets' part of the field engine's state hash.
#include "engine/field/bullet_manager.h"
#include "engine/simulation/state_hash_parts.h"
#include "engine/state_hash.h"

namespace vor {

// Hashes, in this order, the flying bullets, the queued requests, the dynamic attacks in use and
// the remove history's length. Each list is preceded by its size, so entries that move from one
// list to the next still change the hash.
void BulletManager::addStateHash(StateHash& hash) const {
    hash.begin("bullets");
    hash.addU32(static_cast<uint32_t>(flying_.size()));
    for (const Bullet* bullet : flying_) {
        hash.addI32(bullet->serial);
        hash.addU32(bullet->type->id);
        kel::addToHash(hash, bullet->worldPosition);
        kel::addToHash(hash, bullet->worldRotation);
        hash.addU32(bullet->state);
        hash.addI32(bullet->phase);
        hash.addI32(bullet->program.counter);
        hash.addI32(bullet->program.stepIndex);
        hash.addI32(bullet->program.forwardSpeed);
    }
    hash.addU32(static_cast<uint32_t>(requests_.size()));
    for (const BulletAddRequest* request : requests_) {
        hash.addU32(request->motion->id);
        hash.addU32(request->flags);
        kel::addToHash(hash, request->position);
        kel::addToHash(hash, request->rotation);
    }
    hash.addU32(static_cast<uint32_t>(dynamicInUse_.size()));
    for (const DynamicAttack* attack : dynamicInUse_) {
        hash.addI32(attack->serial);
        hash.addI32(attack->counter);
    }
    // history_[current_] is the array that removeHistory returns. A null history counts as length
    // 0, the same as an empty array.
    const ScriptObject& history = history_[current_];
    hash.addI32(history.isNull() ? 0 : history.size());
    // The next serial goes in last, so two states that would number their next bullet differently
    // still hash apart.
    hash.addI32(serial_);
}

}  // namespace vor
