#pragma once
// The decal textures scripts make (systemCreateDecal) and hand to the map's and the objects'
// decal and shadow natives by id. They live until the engine tears down; world rebuilds keep
// them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/handle_table.h"
#include "foundation/rcptr.h"
#include "render3d/device/L3DTexture.h"

namespace vor {

struct DecalHandle {
    mirel::rcptr<L3DTexture> texture;
    float alpha;
};

class DecalHandles {
public:
    // The new handle's id (0 when the table is full).
    uint32_t add(mirel::rcptr<L3DTexture> texture, float alpha);
    DecalHandle* find(uint32_t id) const { return ids_.find(id); }
    size_t count() const { return handles_.size(); }
    // Every texture released; every id goes stale.
    void clear();

private:
    std::vector<std::pair<uint32_t, std::unique_ptr<DecalHandle>>> handles_;
    HandleTable<DecalHandle> ids_;
};

}  // namespace vor
