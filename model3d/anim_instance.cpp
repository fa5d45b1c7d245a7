// Binding an animation to an object instance: a motion record per part and bone that the
// animation moves, re-materials or morphs.
#include "foundation/DSjisText.h"
#include "model3d/L3DAnimInstance.h"
#include "model3d/L3DObjectInstance.h"
#include "render3d/diagnostics/diagnostics.h"

using namespace mirel;

namespace {

// A record slot made ready for a part's or a bone's motion (slots of dropped records are
// reused, so every field is set).
void prepare(L3D_ANIMINST_MOT& record, L3DAnimInstance& owner, const rcptr<L3DPartInstance>& part,
             const rcptr<L3DBoneInstance>& bone, const float* pivot) {
    // Every field is reset because a slot whose record was not kept is reused for the next part or
    // bone.
    record.owner = &owner;
    record.motion.Reset();
    record.partInstance = part;
    record.boneInstance = bone;
    record.pivot = pivot;
    record.keys = L3DKeySegments{};
    record.overrideCount = 0;
    record.overrides.Reset();
    record.trackCount = 0;
    record.tracks.Reset();
    record.movedCount = 0;
}

// One record for each part's root plus one for each bone in the part's flat table. For example,
// parts with 3 and 0 bones give 5. This is the most that can be kept, because records that bind
// nothing are not counted.
uint32_t motionCapacity(L3DObjectData& model) {
    uint32_t count = 0;
    for (auto it = model.parts._GetFirstNode(); it != model.parts._GetEndNode(); it = it.Next())
        count += 1 + it.GetRef()->flatBoneCount;
    return count;
}

}  // namespace

void L3DAnimInstance::_Create(const rcptr<L3DAnimData>& data,
                              const rcptr<L3DObjectInstance>& instance) {
    if (!instance) l3dError("%s", DSjis<"[L3DAnimInstance::_Create] オブジェクトがない">());
    if (!data) l3dError("%s", DSjis<"[L3DAnimInstance::_Create] データがない">());
    object = instance;
    L3DObjectData& model = *instance->model;
    anim = model.GetValidAnimData(data.Get());
    // Every part's member is looked up in the animation's part group.
    if (!anim->partGroup)
        l3dError("[L3DAnimInstance::_Create] Animation \"%s\" names no part group",
                 anim->name.Text());
    motionCount = 0;
    // The records of the previous binding are replaced by a block sized for every part and bone.
    motions.Allocate(motionCapacity(model));

    for (auto it = model.parts._GetFirstNode(); it != model.parts._GetEndNode(); it = it.Next()) {
        // The part's entry in the animation's part group supplies the root's pivot and the
        // fallback shader options.
        const rcptr<L3DPartInfoData> member = anim->partGroup->GetInfo(it.GetRef().Get());
        const rcptr<L3DPartInstance> part = instance->GetPartInstance(it.GetRef().Get());
        L3D_ANIMINST_MOT& record = motions[motionCount];
        // The part's root record has no bone, and its pivot is the part group entry's pivot.
        prepare(record, *this, part, {}, member->pivot);
        // The record is kept only when it gained materials, key segments or morph tracks.
        // Otherwise the next record reuses its slot.
        if (_BindMotion(record, member.Get())) ++motionCount;
        // Records are laid out per part: the root first, then the bones in pre-order.
        _BindBoneMotions(part, part->bones, part->boneCount);
    }
    // Events are built last, against the instance's nodes and pieces and the animation's own
    // texture areas.
    __CreateEvents(*instance, events, anim->events, anim->texAreas);
}

// Recurses in pre-order, so a bone's record comes before those of its children. Each bone's
// reference vector serves as its pivot.
void L3DAnimInstance::_BindBoneMotions(const rcptr<L3DPartInstance>& part,
                                       const rcptr<L3DBoneInstance>& level, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // A handle to the bone's element inside the level's shared array.
        const rcptr<L3DBoneInstance> bone = level.CopyOffset(i);
        L3D_ANIMINST_MOT& record = motions[motionCount];
        prepare(record, *this, part, bone, bone->reference);
        if (_BindMotion(record, nullptr)) ++motionCount;
        _BindBoneMotions(part, bone->children, bone->childCount);
    }
}

// Fails fatally, inside GetMotion, when the animation has no motion for this part and bone. The
// three builders run one after another and are not short-circuited, so each one always fills its
// own fields before the results are combined.
bool L3DAnimInstance::_BindMotion(L3D_ANIMINST_MOT& record, L3DPartInfoData* member) {
    record.owner = this;
    record.motion =
        anim->GetMotion(record.partInstance->part.Get(),
                        record.boneInstance ? record.boneInstance->bone.Get() : nullptr);
    const bool materials = _CreateMaterials(record, member);
    const bool segments = _CreateKeySegments(record);
    const bool morphs = _CreateMorphTracks(record);
    return materials || segments || morphs;
}

// Only a part's root record gets overrides; a bone record gets none. For each piece, the
// animation's shader options are tried first, then the part group entry's. Only pieces that get a
// material are stored, packed from index 0.
bool L3DAnimInstance::_CreateMaterials(L3D_ANIMINST_MOT& record, L3DPartInfoData* member) {
    record.overrideCount = 0;
    if (record.boneInstance || !record.partInstance) return false;
    L3DPartInstance& part = *record.partInstance;
    const L3DTextureCallback textures = object->_TextureLoader();
    const char* partName = part.part->name.Text() ? part.part->name.Text() : "";
    // The block is sized for every piece, but only overrideCount entries are valid.
    record.overrides.Allocate(part.pieceCount());
    for (uint32_t i = 0; i < part.pieceCount(); ++i) {
        // An entry that gets no material is overwritten by the next piece.
        L3D_ANIMINST_OVERRIDE& entry = record.overrides[record.overrideCount];
        entry.piece = &part.piece(i);
        entry.material = L3D_ANIMINST_MAT{};
        // A piece without a source mesh is matched with empty material and texture names.
        const L3D_PARTDATA_MESH* mesh = entry.piece->pieceData->sourceMesh;
        const char* meshName = mesh ? mesh->materialName : "";
        const char* texture = mesh ? mesh->textureName : "";
        if (L3D_ANIMINST_MAT::Create(entry.material, anim->shaderOptions, partName, meshName,
                                     textures, texture) ||
            (member && L3D_ANIMINST_MAT::Create(entry.material, member->shaderOptions, partName,
                                                meshName, textures, texture))) {
            entry.apply = &entry.material;
            ++record.overrideCount;
        }
    }
    return record.overrideCount > 0;
}

// Builds the record's key segments from the motion's keys around its pivot, bounded by the
// animation's end frame and loop frame. The scratch space is local to this one call.
bool L3DAnimInstance::_CreateKeySegments(L3D_ANIMINST_MOT& record) {
    L3DKeyScratch scratch;
    const LVec pivot{record.pivot[0], record.pivot[1], record.pivot[2]};
    return record.keys.Build(record.motion->keys, pivot, anim->endFrame, anim->loopFrame, scratch);
}
