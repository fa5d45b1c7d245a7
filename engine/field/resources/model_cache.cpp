/*
 * Keeps one loaded model for each interned name, together with a count of its holders. acquire
 * loads an entry or reuses it, taking it off the idle list when its count leaves 0. release puts
 * an entry on the idle list when its count reaches 0, and purge frees every idle entry. A
 * ModelEntry fills holders from its model and searches its animations and collision groups.
 */
#include "engine/field/resources/model_cache.h"

#include <algorithm>
#include <cstring>

#include "engine/script/script_vm.h"
#include "model3d/L3DAnimData.h"
#include "model3d/L3DGroupData.h"
#include "model3d/L3DObjectData.h"
#include "platform/os/cp932.h"

namespace vor {

namespace {

// Names of animations are compared in at most 127 bytes.
constexpr size_t kNameBytes = 127;

}  // namespace

// The holder's old instance and data are released before assign, so a holder reused for another
// model keeps nothing of the previous one.
void ModelEntry::instantiate(Da3dObject& holder) const {
    holder.instance.Reset();
    holder.data.Reset();
    Da3dObject::assign(model, holder);
}

mirel::rcptr<L3DAnimData> ModelEntry::findAnimation(const char16_t* name) const {
    // A null name is searched as the empty name. The wanted text is cut to 127 bytes, so a longer
    // name matches an animation whose text equals its first 127 bytes.
    std::string wanted = platform::os::utf16ToCp932(name ? name : u"");
    if (wanted.size() > kNameBytes) wanted.resize(kNameBytes);
    if (!model.data) return {};
    auto& anims = model.data->anims;
    for (auto it = anims._GetFirstNode(); it != anims._GetEndNode(); it = it.Next()) {
        // A null animation name compares as empty, so an empty wanted name matches the first
        // unnamed animation.
        const char* own = it.GetRef()->name.Text();
        if (wanted == (own ? own : "")) return it.GetRef();
    }
    return {};
}

bool ModelEntry::hasCollGroupType(uint32_t type) const {
    if (!model.data) return false;
    auto& groups = model.data->collGroups;
    for (auto it = groups._GetFirstNode(); it != groups._GetEndNode(); it = it.Next())
        if (it.GetRef()->type == type) return true;
    return false;
}

ModelEntry& ModelCache::acquire(ScriptVM& vm, System& system, const char16_t* name,
                                const L3D_SEGROUPLIST& groups) {
    // Interning gives equal names the same pointer, which is what the map keys on.
    const char16_t* key = vm.internName(name ? name : u"");
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        ModelEntry& entry = *found->second;
        // A count going from 0 to 1 means the entry was idle, so it leaves the idle list before
        // purge can free it.
        if (entry.count++ == 0) idle_.erase(std::find(idle_.begin(), idle_.end(), &entry));
        return entry;
    }
    auto entry = std::make_unique<ModelEntry>();
    entry->name = key;
    entry->count = 1;
    Da3dObject::load(key, entry->model, system, groups);
    return *entries_.emplace(key, std::move(entry)).first->second;
}

void ModelCache::release(ModelEntry& entry) {
    // A count already at 0 is left alone, so a second release cannot add the entry to the idle
    // list twice.
    if (entry.count <= 0) return;
    if (--entry.count == 0) idle_.push_back(&entry);
}

void ModelCache::purge() {
    // Erasing destroys the owning unique_ptr and with it the entry and its model.
    for (ModelEntry* entry : idle_) entries_.erase(entry->name);
    idle_.clear();
}

}  // namespace vor
