/*
 * Gives post-effect requests and water records ids from two tables, with ids_ mapping each pointer
 * back to its id so that a pointer holds at most one id.
 */
#include "engine/field/post_effect_ids.h"

namespace vor {

uint32_t PostEffectIds::issue(POSTEFFECT_REQUEST* request, bool updatedInPlace) {
    const auto known = ids_.find(request);
    if (known != ids_.end()) {
        // A known request keeps its id only when updated in place and still stored under that id;
        // otherwise the old id is dropped and a new one is issued.
        if (updatedInPlace && requests_.find(known->second) == request) return known->second;
        forget(known->second);
    }
    const uint32_t id = requests_.insert(request);
    // An id of 0 means the insert failed, and it is not recorded.
    if (id) ids_[request] = id;
    return id;
}

uint32_t PostEffectIds::issueWater(POSTEFFECT_WATER* water) {
    const auto known = ids_.find(water);
    if (known != ids_.end()) {
        if (waters_.find(known->second) == water) return known->second;
        forget(known->second);
    }
    const uint32_t id = waters_.insert(water);
    if (id) ids_[water] = id;
    return id;
}

void PostEffectIds::forget(uint32_t id) {
    const void* record = requests_.remove(id);
    // The request table is tried first, then the water table.
    if (!record) record = waters_.remove(id);
    if (record) ids_.erase(record);
}

void PostEffectIds::clear() {
    while (!ids_.empty()) forget(ids_.begin()->second);
}

}  // namespace vor
