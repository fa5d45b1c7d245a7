/*
 * Pairs a HandleTable of requests with a map from request to id, so that issue can tell a request
 * updated in place (same id) from a reused pool element (new id).
 */
#include "engine/field/resources/post_effect_ids.h"

namespace vor {

uint32_t PostEffectIds::issue(POSTEFFECT_REQUEST* request, bool updatedInPlace) {
    const auto known = ids_.find(request);
    if (known != ids_.end()) {
        if (updatedInPlace && requests_.find(known->second) == request) return known->second;
        forget(known->second);
    }
    const uint32_t id = requests_.insert(request);
    if (id) ids_[request] = id;
    return id;
}

void PostEffectIds::forget(uint32_t id) {
    if (const void* record = requests_.remove(id)) ids_.erase(record);
}

void PostEffectIds::clear() {
    while (!ids_.empty()) forget(ids_.begin()->second);
}

}  // namespace vor
