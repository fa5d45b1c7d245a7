/*
 * Owns each decal handle in handles_ and lists it by id in ids_, which resolves ids.
 */
#include "engine/field/resources/decal_handles.h"

namespace vor {

uint32_t DecalHandles::add(mirel::rcptr<L3DTexture> texture, float alpha) {
    auto handle = std::make_unique<DecalHandle>(DecalHandle{std::move(texture), alpha});
    const uint32_t id = ids_.insert(handle.get());
    // For id 0, the unique_ptr frees the handle on return.
    if (id) handles_.emplace_back(id, std::move(handle));
    return id;
}

void DecalHandles::clear() {
    // Ids are removed before the handles are freed.
    for (auto& [id, handle] : handles_) ids_.remove(id);
    handles_.clear();
}

}  // namespace vor
