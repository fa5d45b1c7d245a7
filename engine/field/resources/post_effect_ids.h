#pragma once
// Ids of the post-effect requests that scripts hold. A request the post effect updated in place
// (its kept zoom blur and shimmer) keeps its id; a pool element reused for a new request gets a
// new id, and the old one goes stale, so an old id never reaches it.
#include <cstdint>
#include <unordered_map>

#include "engine/script/handle_table.h"
#include "render3d/posteffect/posteffect_records.h"

namespace vor {

class PostEffectIds {
public:
    // The id of a request just queued or updated; `updatedInPlace` for the kept kinds.
    uint32_t issue(POSTEFFECT_REQUEST* request, bool updatedInPlace);
    POSTEFFECT_REQUEST* request(uint32_t id) const { return requests_.find(id); }
    void forget(uint32_t id);
    // Every id goes stale.
    void clear();

private:
    HandleTable<POSTEFFECT_REQUEST> requests_;
    std::unordered_map<const void*, uint32_t> ids_;
};

}  // namespace vor
