#include <unordered_map>
#include <vector>

#include "model3d/L3DObjectInstance.h"
#include "model3d/L3DPartGroupInstance.h"
#include "render3d/diagnostics/diagnostics.h"

using namespace mirel;

namespace {

// The most entries a group's levels may hold together. A group places each part about once;
// members that name the same part several times multiply the entries of every level below
// them, so a few dozen members of a crafted model could ask for billions.
constexpr uint32_t kMaxGroupEntries = 65536;

// The members hanging from each parent part, in member order; the top members under null.
using ChildIndex = std::unordered_map<const L3DPartData*, std::vector<L3DPartInfoData*>>;

ChildIndex indexChildren(DList<L3DPartInfoData>& members) {
    ChildIndex index;
    for (auto it = members._GetFirstNode(); it != members._GetEndNode(); it = it.Next()) {
        L3DPartInfoData& member = *it.GetRef();
        index[member.parentPart.Get()].push_back(&member);
    }
    return index;
}

// Calls visit(parentLink or null, member) for every member placed on the next level: with no
// parent level the members without a parent part; else, per entry of the parent level, the
// members hanging from that entry's part.
template <class Visit>
void forNextLevel(const ChildIndex& index, const L3D_PARTGROUPINST_DATASET* parent, Visit visit) {
    auto eachChild = [&](const L3DPartData* part, const L3D_PARTGROUPINST_LINK* link) {
        const auto found = index.find(part);
        if (found == index.end()) return;
        for (L3DPartInfoData* member : found->second) visit(link, *member);
    };
    if (!parent) {
        eachChild(nullptr, nullptr);
        return;
    }
    for (uint32_t i = 0; i < parent->count; ++i)
        eachChild(parent->links[i].part->part.Get(), &parent->links[i]);
}

}  // namespace

void L3DPartGroupInstance::Build(const rcptr<L3DObjectInstance>& instance,
                                 const rcptr<L3DPartGroupData>& data) {
    object = instance;
    group = data;
    const ChildIndex index = indexChildren(data->members);
    const L3D_PARTGROUPINST_DATASET* parent = nullptr;
    uint64_t placed = 0;
    for (;;) {
        uint64_t count = 0;
        forNextLevel(index, parent,
                     [&](const L3D_PARTGROUPINST_LINK*, L3DPartInfoData&) { ++count; });
        if (count == 0) return;
        // Without a cycle every level holds parts deeper than the last, so there are at most
        // as many levels as members; a cycle of parent parts would add levels for ever.
        if (levels.Count() >= data->members.Count())
            l3dError("[L3DPartGroupInstance::Build] Part group \"%s\" hangs its parts in a cycle",
                     data->name.Text());
        placed += count;
        if (placed > kMaxGroupEntries)
            l3dError("[L3DPartGroupInstance::Build] Part group \"%s\" places more than %u parts",
                     data->name.Text(), kMaxGroupEntries);
        rcptr<L3D_PARTGROUPINST_DATASET> level;
        level.Create();
        level->count = static_cast<uint32_t>(count);
        level->links.Allocate(level->count);
        uint32_t i = 0;
        forNextLevel(index, parent,
                     [&](const L3D_PARTGROUPINST_LINK* link, L3DPartInfoData& member) {
                         L3D_PARTGROUPINST_LINK& entry = level->links[i++];
                         entry.part = instance->GetPartInstance(member.part.Get());
                         if (!link) return;
                         entry.parentPart = link->part;
                         if (member.parentBone)
                             entry.parentBone = link->part->GetBone(member.parentBone.Get());
                     });
        levels.AddTail(level);
        parent = level.Get();
    }
}
