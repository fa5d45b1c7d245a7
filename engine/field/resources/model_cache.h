#pragma once
// The models the map, objects and bullets share by name. An entry stays loaded while anything
// holds it; released to a count of 0 it waits on the idle list until the end of the frame's
// update, so that releasing and acquiring it again within one frame does not reload it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model3d/object/Da3dObject.h"

class ScriptVM;
class System;

namespace vor {

struct ModelEntry {
    const char16_t* name;  // interned in the engine's VM: the resolved path of the model
    Da3dObject model;
    int32_t count = 0;

    // The holder's handles are released; it gets the entry's data and a new instance.
    void instantiate(Da3dObject& holder) const;
    // The first animation of that name (compared case-sensitively in CP932), or empty.
    mirel::rcptr<L3DAnimData> findAnimation(const char16_t* name) const;
    bool hasCollGroupType(uint32_t type) const;
};

class ModelCache {
public:
    // The entry of that name with one more holder, loaded on first use (a missing model file
    // is the loader's fatal report).
    ModelEntry& acquire(ScriptVM& vm, System& system, const char16_t* name,
                        const L3D_SEGROUPLIST& groups);
    // One holder fewer; the last one moves the entry to the idle list. An entry already idle is
    // left as it is.
    void release(ModelEntry& entry);
    // Frees every idle entry.
    void purge();

    size_t loadedCount() const { return entries_.size(); }
    size_t idleCount() const { return idle_.size(); }

private:
    std::unordered_map<const char16_t*, std::unique_ptr<ModelEntry>> entries_;
    std::vector<ModelEntry*> idle_;
};

}  // namespace vor
