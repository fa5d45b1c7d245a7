// The objects' part of the engine's state hash: what the simulation of each object is, in the
// order of the lists.
#include "engine/field/map.h"
#include "engine/field/object_manager.h"
#include "engine/simulation/state_hash_parts.h"
#include "engine/state_hash.h"

namespace vor {

namespace {

// The triangle's place in the land layer, or -1 for none.
int32_t landIndex(const CollTriangle* triangle, const MapCollision& collision) {
    if (!triangle) return -1;
    const CollTriangle* first = collision.layers[LayerLand].slots.get();
    return static_cast<int32_t>(triangle - first);
}

}  // namespace

void ObjectManager::addStateHash(StateHash& hash) const {
    const MapCollision& collision = map_->collision;
    hash.begin("field.objects");
    for (const ObjectList& list : lists_) {
        hash.addU32(static_cast<uint32_t>(list.size()));
        for (const std::unique_ptr<Object>& object : list) {
            const Object& o = *object;
            hash.addU32(o.id());
            hash.addI32(o.state);
            hash.addI32(o.references);
            hash.addU32(o.flags);
            kel::addToHash(hash, o.position());
            hash.addI32(o.facing);
            hash.addI32(o.trackAngle);
            hash.addI32(o.moveMode);
            hash.addI32(landIndex(o.landTriangle, collision));
            hash.addU32(o.resultFlags);
            hash.addI32(o.body.radius);
            hash.addI32(o.body.top);
            hash.addI32(o.body.bottom);
            for (const HitReceiver& receiver : o.receivers) {
                hash.addU32(receiver.mask);
                hash.addU32(receiver.flag);
                kel::addToHash(hash, receiver.centre);
            }
        }
    }
}

}  // namespace vor
