// Event sets: the events of a model or an animation resolved against an object instance (nodes,
// pieces, texture areas, effect data and collision groups), sorted by frame.
#include <algorithm>
#include <cstring>

#include "effects/L3DEffectManager.h"
#include "foundation/DSjisText.h"
#include "foundation/DStr.h"
#include "model3d/L3DAnimInstance.h"
#include "model3d/L3DEventInstance.h"
#include "model3d/L3DObjectInstance.h"
#include "model3d/L3DPartInstance.h"
#include "render3d/L3DRenderer.h"
#include "render3d/diagnostics/diagnostics.h"
#include "render3d/text/text_token.h"

using namespace mirel;

namespace {

// A name of an event or texture area as a token (quotes removed).
struct Token {
    // Copies the referenced name into the fixed-size buffer, in the form l3dGetToken gives.
    explicit Token(const L3D_NAMEREF& reference) { l3dGetToken(text, reference); }
    char text[kL3DTokenSize];
};

// The lengths are compared first, so the case-insensitive compare decides only between strings of
// the same length. For example, "Arm" and "arm" match, but "Arm" and "Arm2" do not.
bool sameName(const char* a, const char* b) {
    return std::strlen(a) == std::strlen(b) && DStrEqualsNoCase(a, b) == 0;
}

// Returns the first area, in list order, whose area name matches; returns null when none does.
const L3D_OBJDATA_TEXAREA* findArea(DList<L3D_OBJDATA_TEXAREA>& areas, const char* name) {
    for (auto it = areas._GetFirstNode(); it != areas._GetEndNode(); it = it.Next())
        if (sameName(Token(it.GetRef()->areaName).text, name)) return it.GetRef().Get();
    return nullptr;
}

// The area of that name among the given areas, then among the model's.
const L3D_OBJDATA_TEXAREA* findTexArea(L3DObjectInstance& instance,
                                       DList<L3D_OBJDATA_TEXAREA>& areas, const L3D_NAMEREF& name) {
    // The token is built once and used for both searches. An area in the given list hides a model
    // area that has the same name.
    const Token wanted(name);
    if (const L3D_OBJDATA_TEXAREA* area = findArea(areas, wanted.text)) return area;
    return findArea(instance.model->texAreas, wanted.text);
}

// Returns null when the part or the named bone is missing. An empty bone name gives the part's
// root node.
const L3DWorldBlock* nodeBlock(L3DObjectInstance& instance, const L3D_NAMEREF& part,
                               const L3D_NAMEREF& bone) {
    const L3DAnimState* node = instance._FindAnimState(Token(part).text, Token(bone).text);
    return node ? &node->block : nullptr;
}

L3D_PARTINST_MAT* findPiece(L3DObjectInstance& instance, const L3D_NAMEREF& part,
                            const L3D_NAMEREF& material) {
    return instance._FindMat(Token(part).text, Token(material).text);
}

// Fills a texture-set event; false when an area or the part is missing (the event is dropped).
bool resolveTexSet(L3DEventInstance& out, L3DObjectInstance& instance,
                   DList<L3D_OBJDATA_TEXAREA>& areas) {
    // The downcast holds only because the caller dispatches on record.kind being L3DEventTexSet.
    const auto& record = static_cast<const L3D_OBJDATA_EVENT_TEXSET&>(*out.event);
    const L3D_OBJDATA_TEXAREA* from = findTexArea(instance, areas, record.fromArea);
    const L3D_OBJDATA_TEXAREA* to = findTexArea(instance, areas, record.toArea);
    if (!from || !to) return false;
    // The piece to retexture comes from the source area's part and material. The texture comes
    // from the target area.
    out.piece = findPiece(instance, from->partName, from->materialName);
    if (!out.piece) return false;
    out.texture = instance._LoadTexture(Token(to->textureName).text, 1);
    out.sourceU = from->u;
    // The scales map source-area coordinates onto the target area. For example, a source width of
    // 32 and a target width of 64 give scaleU 2.
    out.scaleU = to->width / from->width;
    out.targetU = to->u;
    out.sourceV = from->v;
    out.scaleV = to->height / from->height;
    out.targetV = to->v;
    return true;
}

void resolveSe(L3DEventInstance& out, L3DObjectInstance& instance) {
    const auto& record = static_cast<const L3D_OBJDATA_EVENT_SE&>(*out.event);
    const L3DWorldBlock* block = nodeBlock(instance, record.partName, record.boneName);
    // When the node cannot be found, the sound plays from the instance's placement block instead.
    out.source = block ? block : &instance.placement;
    out.groupIndex = static_cast<int32_t>(record.groupIndex);
    out.soundNumber = record.soundNumber;
    out.alternativeCount = record.alternativeCount;
    out.alternatives = record.alternatives.Get();
}

void resolveEffect(L3DEventInstance& out, L3DObjectInstance& instance) {
    const auto& record = static_cast<const L3D_OBJDATA_EVENT_EFFECT&>(*out.event);
    const L3DWorldBlock* attach = nodeBlock(instance, record.partName, record.boneName);
    out.attach = attach ? attach : &instance.placement;
    // The two follow nodes have no fallback, so either may stay null.
    out.trailA = nodeBlock(instance, record.followPart1, record.followBone1);
    out.trailB = nodeBlock(instance, record.followPart2, record.followBone2);
    // Plain effect events use the instance's first effect data; L3DEventOwnEffect uses its
    // resource effect data.
    out.effectData =
        out.kind == L3DEventEffect ? instance.firstEffectData : instance.resourceEffectData;
    out.effectIndex = record.effectNumber;
    // Missing effect data only warns, and the event is still kept with a null effectData.
    if (out.effectData) return;
    if (!instance.context.resource)
        l3dWarning("%s", DSjis<"[L3DAnimInstance::__CreateEvents] エフェクトデータが存在しない">());
    else
        l3dWarning(DSjis<"[L3DAnimInstance::__CreateEvents] エフェクトデータが存在しない(%s)">(),
                   instance.context.resource->name);
}

void resolveSetColl(L3DEventInstance& out, L3DObjectInstance& instance) {
    const auto& record = static_cast<const L3D_OBJDATA_EVENT_SETCOLL&>(*out.event);
    // The first collision group whose name matches is used; a group without a name is compared as
    // an empty string.
    const Token name(record.collGroupName);
    for (auto it = instance.collGroups._GetFirstNode(); it != instance.collGroups._GetEndNode();
         it = it.Next()) {
        L3DCollGroupInstance& group = *it.GetRef();
        if (sameName(group.group->name.Text() ? group.group->name.Text() : "", name.text)) {
            out.collGroup = &group;
            break;
        }
    }
    // A name that matches no group is fatal, not a dropped event.
    if (!out.collGroup)
        l3dError("%s", DSjis<"[L3DAnimInstance::__CreateEvents] setcollのnameが異常">());
    out.mode = record.mode;
}

}  // namespace

// Returns null when the part name is unknown or the bone is missing. A null or empty bone name
// gives the part's root node.
L3DAnimState* L3DObjectInstance::_FindAnimState(const char* partName, const char* boneName) {
    const rcptr<L3DPartData> data = model->FindPartData(partName);
    if (!data) return nullptr;
    const rcptr<L3DPartInstance> part = GetPartInstance(data.Get());
    if (!boneName || boneName[0] == '\0') return &part->root;
    // A bone the part does not have names no node.
    const rcptr<L3DBoneData> bone = data->FindBone(boneName);
    if (!bone) return nullptr;
    return &part->GetBone(bone.Get())->node;
}

// Returns null when the part is unknown, but an unknown material is fatal inside GetMat.
L3D_PARTINST_MAT* L3DObjectInstance::_FindMat(const char* partName, const char* material) {
    const rcptr<L3DPartData> data = model->FindPartData(partName);
    if (!data) return nullptr;
    return GetPartInstance(data.Get())->GetMat(material).Get();
}

// Fills one slot per event record at index set.count. A dropped event does not advance the count,
// so the next event overwrites its slot. Setting frame to -1 and next to 0 makes playback start
// over.
void L3DAnimInstance::__CreateEvents(L3DObjectInstance& instance, L3D_OBJINST_EVENTSET& set,
                                     DList<L3D_OBJDATA_EVENT>& events,
                                     DList<L3D_OBJDATA_TEXAREA>& areas) {
    set.events.Reset();
    set.frame = -1;
    set.next = 0;
    set.count = 0;
    set.events.Allocate(events.Count());
    for (auto it = events._GetFirstNode(); it != events._GetEndNode(); it = it.Next()) {
        const L3D_OBJDATA_EVENT& record = *it.GetRef();
        L3DEventInstance& out = set.events[set.count];
        // The slot is cleared first because it may still hold the fields of an event dropped just
        // before.
        out = L3DEventInstance{};
        out.frame = static_cast<int32_t>(record.frame);
        out.event = &record;
        out.kind = record.kind;
        // Only texture-set and texture-animation events can be dropped; any other failure is fatal
        // or a warning.
        bool kept = true;
        switch (record.kind) {
        case L3DEventTexSet:
            kept = resolveTexSet(out, instance, areas);
            break;
        case L3DEventSe:
            resolveSe(out, instance);
            break;
        case L3DEventEffect:
        case L3DEventOwnEffect:
            resolveEffect(out, instance);
            break;
        case L3DEventSetColl:
            resolveSetColl(out, instance);
            break;
        case L3DEventGoFrame:
            out.targetFrame = static_cast<const L3D_OBJDATA_EVENT_GOFRAME&>(record).targetFrame;
            break;
        case L3DEventTexAnim: {
            const auto& anim = static_cast<const L3D_OBJDATA_EVENT_TEXANIM&>(record);
            // A missing part gives a null piece and the event is dropped; a missing material is
            // fatal inside _FindMat.
            out.piece = findPiece(instance, anim.partName, anim.materialName);
            out.texAnim = &anim;
            kept = out.piece != nullptr;
            break;
        }
        default:
            l3dError(DSjis<"[L3DAnimInstance::__CreateEvents] 未対応のイベント種類(%d)">(),
                     static_cast<int>(record.kind));
        }
        if (kept) ++set.count;
    }
    // Events of one frame keep their file order: same-frame collision switches decide hits,
    // which lock-step peers must agree on.
    std::stable_sort(
        set.events.Get(), set.events.Get() + set.count,
        [](const L3DEventInstance& a, const L3DEventInstance& b) { return a.frame < b.frame; });
}
