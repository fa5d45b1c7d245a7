// What part and collision instances ask of their object instance: the part instance of a part,
// textures through the instance's callback, and its collision groups' resets and free spheres.
#include "foundation/DSjisText.h"
#include "model3d/L3DObjectInstance.h"
#include "model3d/L3DPartInstance.h"
#include "render3d/diagnostics/diagnostics.h"

using namespace mirel;

// Walks the parts list and returns the first part instance made from exactly this part record,
// compared by address; when no instance matches, the call goes to l3dError with the part-instance
// message.
rcptr<L3DPartInstance> L3DObjectInstance::GetPartInstance(const L3DPartData* data) {
    for (auto it = parts._GetFirstNode(); it != parts._GetEndNode(); it = it.Next())
        if (it.GetRef()->part.Get() == data) return it.GetRef();
    l3dError("%s", DSjis<"[L3DObjectInstance::GetPartInstance] "
                         "指定されたパーツのインスタンスは存在しません">());
}

// The texture handle starts empty and is filled by the context's callback through its first
// argument, with this instance, the name and the flags; with no callback an empty handle comes
// back.
rcptr<L3DTexture> L3DObjectInstance::_LoadTexture(const char* name, uint32_t flags) {
    rcptr<L3DTexture> texture;
    if (context.textureCallback) context.textureCallback(texture, *this, name, flags);
    return texture;
}

// An empty loader when the context has no callback lets callers test for one; otherwise the
// returned lambda holds the raw this pointer, so it can be used only while this instance exists.
L3DTextureCallback L3DObjectInstance::_TextureLoader() {
    if (!context.textureCallback) return {};
    return [this](const char* name, uint32_t flags) { return _LoadTexture(name, flags); };
}

void L3DObjectInstance::_ResetCollGroups() {
    for (auto it = collGroups._GetFirstNode(); it != collGroups._GetEndNode(); it = it.Next())
        it.GetRef()->_Reset();
    bounds.ResetPrevious();
}

// Counts and then fills in two passes under the same filter, so the array is exactly as long as
// the count; groups whose data carries FlagBound are skipped. With groups of 2 and 3 spheres where
// the second is bound, freeSphereCount is 2.
void L3DObjectInstance::_CollectFreeSpheres() {
    auto forFree = [&](auto visit) {
        for (auto it = collGroups._GetFirstNode(); it != collGroups._GetEndNode(); it = it.Next()) {
            L3DCollGroupInstance& group = *it.GetRef();
            if (group.group->flags & L3DCollGroupData::FlagBound) continue;
            for (uint32_t i = 0; i < group.sphereCount; ++i) visit(group.spheres[i]);
        }
    };
    freeSphereCount = 0;
    forFree([&](L3D_COLLGROUPINST_SPHERE&) { ++freeSphereCount; });
    // The entries point into the groups' own sphere arrays, so this has to run again whenever
    // collGroups is rebuilt.
    freeSpheres.Allocate(freeSphereCount);
    uint32_t n = 0;
    forFree([&](L3D_COLLGROUPINST_SPHERE& sphere) { freeSpheres[n++] = &sphere; });
}

// Each free sphere is placed with the object's whole world matrix.
void L3DObjectInstance::_PlaceFreeSpheres(const LMat& world) {
    for (uint32_t i = 0; i < freeSphereCount; ++i) freeSpheres[i]->Place(world);
}
