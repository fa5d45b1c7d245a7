// Reading part groups and collision groups, and the part-group member look-up.
#include <algorithm>

#include "foundation/DSjisText.h"
#include "foundation/pack/field_readers.h"
#include "model3d/L3DObjectData.h"
#include "render3d/diagnostics/diagnostics.h"

using namespace mirel;

namespace {

// Types 0 to 6 are accepted; _SetFlagsFromType stops with an error on any higher type.
constexpr uint32_t CollisionTypeCount = 7;
// Files older than this store type 0 as 6.
constexpr uint32_t CollisionType6Version = 15;

}  // namespace

// Each member record holds a part number, a pool string, a parent part number, a bone number, a
// 12-byte pivot and shader options. The owner must be set and its parts loaded before this runs,
// since part and bone numbers are resolved through it. All records share one allocation, and the
// list holds handles into it.
void L3DPartGroupData::_Load(DFile& file, uint32_t version) {
    if (version > L3DObjectDataMaxVersion)
        l3dError(DSjis<"[L3DPartGroupData::_Load] サポートしていないバージョン(%d)">(),
                 static_cast<int>(version));
    lfmReadString(file, name);
    members._EraseAllNodes();
    // A member is at least 32 bytes, so a count that the rest of the file cannot hold fails before
    // anything is allocated.
    const uint32_t count = l3dReadModelCount(file, 4 + 4 + 4 + 4 + 12 + 4);
    rcptr<L3DPartInfoData> records;
    records.Allocate(count);
    for (uint32_t i = 0; i < count; ++i) {
        L3DPartInfoData& member = records[i];
        member.part = owner->GetPartDataFromNumber(lfmReadU32(file));
        const L3DModelPool pool = l3dReadModelPool(file, member.pool);
        member.parentPart = owner->GetPartDataFromNumber(lfmReadU32(file));
        // The bone number is resolved within the parent part just read, so the parent part must be
        // read first.
        member.parentBone =
            owner->GetPartBoneDataFromNumber(member.parentPart.Get(), lfmReadU32(file));
        lfmReadBytes(member.pivot, sizeof member.pivot, file);
        // Shader option names refer into this member's own pool, read just above.
        L3DObjectData::_LoadShader(file, version, pool, member.shaderOptions);
        members.AddTail(records.CopyOffset(i));
    }
}

// Searches in list order and returns the first member whose part matches; a part not in the group
// is reported through l3dError.
rcptr<L3DPartInfoData> L3DPartGroupData::GetInfo(const L3DPartData* part) {
    for (auto it = members._GetFirstNode(); it != members._GetEndNode(); it = it.Next())
        if (it.GetRef()->part.Get() == part) return it.GetRef();
    l3dError("%s", DSjis<"[L3DPartGroupData::GetInfo] 指定されたパーツは存在しない">());
}

void L3DCollGroupData::_Load(DFile& file, uint32_t version) {
    if (version < 4 || version > L3DObjectDataMaxVersion)
        l3dError(DSjis<"[L3DCollGroupData::_Load] サポートしていないバージョン(%d)">(),
                 static_cast<int>(version));
    lfmReadString(file, name);
    lfmReadString(file, name2);
    type = lfmReadU32(file);
    // In files before version 15 a stored 6 means type 0; from version 15 on, 6 stays 6.
    if (version < CollisionType6Version && type == 6) type = 0;
    // The bound flag is dropped from the stored flags because _SetFlagsFromType derives it from
    // the type.
    flags = lfmReadU32(file) & ~FlagBound;
    _SetFlagsFromType();

    // Versions 5 and 6 store three floats where the radius would be, so their sphere records are
    // 32 bytes rather than 24.
    const bool radiusStored = version != 5 && version != 6;
    spheres._EraseAllNodes();
    const uint32_t count = l3dReadModelCount(file, 4 + 4 + 12 + (radiusStored ? 4 : 12));
    rcptr<L3D_COLLDATA_SPHERE> records;
    records.Allocate(count);
    for (uint32_t i = 0; i < count; ++i) {
        L3D_COLLDATA_SPHERE& sphere = records[i];
        sphere.part = owner->GetPartDataFromNumber(lfmReadU32(file));
        sphere.bone = owner->GetPartBoneDataFromNumber(sphere.part.Get(), lfmReadU32(file));
        lfmReadBytes(sphere.centre, sizeof sphere.centre, file);
        if (radiusStored) {
            sphere.radius = lfmReadF32(file);
        } else {
            float dropped[3];
            lfmReadBytes(dropped, sizeof dropped, file);
            sphere.radius = 0.0f;
        }
        spheres.AddTail(records.CopyOffset(i));
    }
    if (!radiusStored && count > 0)
        l3dLog(2, "[L3DCollGroupData::_Load] \"%s\": version %u stores no radius; 0 is used",
               name.Text(), version);
}

void L3DCollGroupData::_SetFlagsFromType() {
    if (type >= CollisionTypeCount)
        l3dError(DSjis<"[L3DCollGroupData::_SetFlagsFromType] 認識できない種類(%d)">(),
                 static_cast<int>(type));
    // Types 3 to 6 set the bound flag, and types 0 to 2 clear it.
    if (type >= 3)
        flags |= FlagBound;
    else
        flags &= ~FlagBound;
}

// Over every sphere of every collision group of that type, collects the largest radius, the
// highest centre y plus radius and the lowest centre y minus radius; the first sphere seeds all
// three. For spheres at y 1 with radius 0.5 and at y 3 with radius 1, this gives radius 1, top 4
// and bottom 0.5. Returns false and leaves reach untouched when no sphere matches.
bool l3dSphereReach(L3DObjectData& model, uint32_t type, L3DSphereReach& reach) {
    bool any = false;
    for (auto g = model.collGroups._GetFirstNode(); g != model.collGroups._GetEndNode();
         g = g.Next()) {
        if (g.GetRef()->type != type) continue;
        auto& spheres = g.GetRef()->spheres;
        for (auto s = spheres._GetFirstNode(); s != spheres._GetEndNode(); s = s.Next()) {
            const L3D_COLLDATA_SPHERE& sphere = *s.GetRef();
            const float high = sphere.centre[1] + sphere.radius;
            const float low = sphere.centre[1] - sphere.radius;
            reach.radius = any ? std::max(reach.radius, sphere.radius) : sphere.radius;
            reach.top = any ? std::max(reach.top, high) : high;
            reach.bottom = any ? std::min(reach.bottom, low) : low;
            any = true;
        }
    }
    return any;
}
