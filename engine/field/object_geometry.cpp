// An object's geometries and animations, effects, shadow, relative decals and drawing.
#include "engine/field/object_geometry.h"

#include <algorithm>
#include <string>

#include "effects/L3DEffectManager.h"
#include "engine/field/collision/vec_math.h"
#include "engine/field/field_engine.h"
#include "engine/field/map.h"
#include "engine/field/object.h"
#include "engine/field/object_manager.h"
#include "engine/field/resources/instance_placement.h"
#include "engine/field/resources/model_cache.h"
#include "engine/simulation/fixed_point.h"
#include "engine/simulation/rotation.h"
#include "foundation/DMathTrig.h"
#include "framework/file/path.h"
#include "model3d/L3DAnimData.h"
#include "platform/os/cp932.h"
#include "render3d/L3DRenderer.h"

namespace vor {

namespace {

// Animation names are compared in at most 128 bytes.
constexpr size_t kNameBytes = 128;
// The collision-group types a geometry's flags record, bit by bit.
constexpr uint32_t kFlagTypes[4] = {0, 3, 6, 4};

// The effects and sounds a record's animation started on its geometry's instance.
void stopOwnedEffects(Engine& engine, const GeometryAnim* record) {
    // The geometry's instance pointer is the key the effect and sound managers stop by. A null
    // record, no renderer or no instance stops nothing.
    if (!record) return;
    const void* key = record->geometry->object.instance.Get();
    L3DRenderer* renderer = engine.renderer();
    if (!renderer || !key) return;
    if (renderer->effectManager) renderer->effectManager->StopByKey(key);
    if (renderer->seManager) renderer->seManager->StopOwner(key);
}

}  // namespace

// 0 without an animation.
uint32_t GeometryAnim::lastFrame() const { return animation ? animation->anim->endFrame : 0; }

// The loop frame is one past the stored one but never past the end: loop 30 with end 60 gives 31,
// and loop 60 with end 60 gives 60.
uint32_t GeometryAnim::loopFrame() const {
    if (!animation) return 0;
    const L3DAnimData& data = *animation->anim;
    return std::min(data.endFrame, data.loopFrame + 1);
}

// Bit i of flags is set when the model has the collision-group type kFlagTypes[i]: a model with
// types 3 and 4 gets bits 1 and 3, value 10.
Geometry::Geometry(ModelEntry& entry) : model(&entry) {
    entry.instantiate(object);
    for (uint32_t bit = 0; bit < 4; ++bit)
        if (entry.hasCollGroupType(kFlagTypes[bit])) flags |= 1u << bit;
    if (object.data && object.instance) {
        auto& anims = object.data->anims;
        for (auto it = anims._GetFirstNode(); it != anims._GetEndNode(); it = it.Next()) {
            const char* name = it.GetRef()->name.Text();
            // Only animations for which da3dIsNotEditViewAnim returns true get a record.
            if (!da3dIsNotEditViewAnim(name ? name : "")) continue;
            GeometryAnim& record = animations.emplace_back();
            record.geometry = this;
            record.animation = object.instance->FindAnimInstance(it.GetRef());
            // An animation named "default" becomes the default; if several share that name, the
            // last one wins.
            if (std::string(name ? name : "") == "default") defaultAnimation = &record;
        }
    }
    // Without a "default" animation, an empty record with no animation becomes the default, so
    // findAnimation has a record to fall back on.
    if (!defaultAnimation) {
        GeometryAnim& record = animations.emplace_back();
        record.geometry = this;
        defaultAnimation = &record;
    }
}

GeometryAnim* Geometry::findAnimation(const char16_t* name) {
    // The wanted name is converted to CP932 and cut to 128 bytes before an exact compare. A name
    // that matches no record gives the default record, not null.
    std::string wanted = platform::os::utf16ToCp932(name ? name : u"");
    if (wanted.size() > kNameBytes) wanted.resize(kNameBytes);
    for (GeometryAnim& record : animations) {
        // The empty default record is skipped here and comes back only through the fallback.
        if (!record.animation) continue;
        const char* own = record.animation->anim->name.Text();
        if (wanted == (own ? own : "")) return &record;
    }
    return defaultAnimation;
}

// The model's sound events play from the engine's, the map's and the object's groups.
Geometry* Object::loadGeometry(const char16_t* modelName) {
    char16_t path[kPelPathDirectorySize];
    // The model name resolves against the object's directory.
    pelPathResolve(path, directory(), kPelPathDirectorySize, modelName ? modelName : u"");
    Engine& e = *engine();
    const Map& map = manager_->map();
    L3D_SEGROUPLIST groups;
    groups.count = 6;
    groups.groups.Allocate(groups.count);
    groups.groups[0] = e.seGroup();
    groups.groups[1] = e.voiceGroup();
    groups.groups[2] = map.seGroup();
    groups.groups[3] = map.voiceGroup();
    groups.groups[4] = seGroup;
    groups.groups[5] = voiceGroup;
    auto geometry = std::make_unique<Geometry>(e.acquireModel(path, groups));
    // The geometry and each of its animation records get ids from the object's handle tables;
    // findGeometry and findAnimation look them up there.
    geometry->id = geometryIds_.insert(geometry.get());
    for (GeometryAnim& record : geometry->animations) record.id = animationIds_.insert(&record);
    // The list owns the geometry, and the pointer returned stays valid until clearGeometries.
    geometries.push_back(std::move(geometry));
    return geometries.back().get();
}

void Object::setCurrentAnimation(GeometryAnim* record) {
    // The old animation's effects stop and its geometry loses kInUse before the new geometry is
    // marked. A switch between records of one geometry therefore leaves it marked.
    if (currentAnimation) {
        stopOwnedEffects(*engine(), currentAnimation);
        currentAnimation->geometry->flags &= ~Geometry::kInUse;
    }
    record->geometry->flags |= Geometry::kInUse;
    currentGeometry = record->geometry;
    currentAnimation = record;
    if (L3DObjectInstance* instance = currentGeometry->object.instance.Get())
        instance->SetCurrentAnim(record->animation, 1);
}

// With no current geometry this acts as a set. Otherwise the record's animation goes onto the
// current geometry's instance, and currentAnimation, currentGeometry and the kInUse flags stay
// unchanged.
void Object::addCurrentAnimation(GeometryAnim* record) {
    if (!currentGeometry) {
        setCurrentAnimation(record);
        return;
    }
    stopOwnedEffects(*engine(), currentAnimation);
    if (L3DObjectInstance* instance = currentGeometry->object.instance.Get())
        instance->SetCurrentAnim(record->animation, 0);
}

// Grown slots start as default ExtendSlot values.
void Object::setExtendCount(uint32_t count) { extends.resize(count); }

// slot must be below extendCount(). A null record stops the old animation and empties the slot.
void Object::setExtendAnimation(uint32_t slot, GeometryAnim* record) {
    ExtendSlot& s = extends[slot];
    if (s.animation) {
        stopOwnedEffects(*engine(), s.animation);
        s.animation->geometry->flags &= ~Geometry::kInUse;
    }
    s.animation = record;
    if (!record) return;
    record->geometry->flags |= Geometry::kInUse;
    if (L3DObjectInstance* instance = record->geometry->object.instance.Get())
        instance->SetCurrentAnim(record->animation, 1);
}

// Works like addCurrentAnimation on the slot's own geometry: an empty slot is set instead.
void Object::addExtendAnimation(uint32_t slot, GeometryAnim* record) {
    ExtendSlot& s = extends[slot];
    if (!s.animation) {
        setExtendAnimation(slot, record);
        return;
    }
    stopOwnedEffects(*engine(), s.animation);
    if (L3DObjectInstance* instance = s.animation->geometry->object.instance.Get())
        instance->SetCurrentAnim(record->animation, 0);
}

void Object::clearGeometries() {
    // Effects stop while the records and instances they are keyed by still exist.
    for (const ExtendSlot& slot : extends) stopOwnedEffects(*engine(), slot.animation);
    extends.clear();
    stopOwnedEffects(*engine(), currentAnimation);
    currentAnimation = nullptr;
    currentGeometry = nullptr;
    for (std::unique_ptr<Geometry>& geometry : geometries) {
        // Ids leave the handle tables first, so no lookup returns a record that is about to be
        // freed.
        for (GeometryAnim& record : geometry->animations) animationIds_.remove(record.id);
        geometryIds_.remove(geometry->id);
        geometry->animations.clear();
        geometry->object.instance.Reset();
        geometry->object.data.Reset();
        // The model entry goes back to the engine after the instance and data handles are reset.
        engine()->releaseModel(*geometry->model);
    }
    geometries.clear();
}

void Object::showEffect(const FixedVec3& at, int32_t effect, bool firstSet, int32_t life,
                        const LQuat& effectRotation, const LVec& scale) {
    L3DRenderer* renderer = engine()->renderer();
    L3DObjectInstance* instance =
        currentGeometry ? currentGeometry->object.instance.Get() : nullptr;
    // A negative effect index, no instance, no renderer or no effect manager does nothing;
    // firstSet chooses between the instance's two effect data sets.
    if (!instance || !renderer || !renderer->effectManager || effect < 0) return;
    const L3D_EFFECT_DATA* data =
        firstSet ? instance->firstEffectData : instance->resourceEffectData;
    if (!data) return;
    const LVec units = at.toFloat();
    const float position[3] = {units.x, units.y, units.z};
    const float turn[4] = {effectRotation.x, effectRotation.y, effectRotation.z, effectRotation.w};
    const float size[3] = {scale.x, scale.y, scale.z};
    renderer->effectManager->PlayAt(instance->placement.floats(), instance, data,
                                    static_cast<uint32_t>(effect), static_cast<uint32_t>(life),
                                    position, turn, size);
}

void Object::setShadow(const LVec& scale, float angle, uint32_t decal, float alpha,
                       float heightScaleValue, float heightScaleMin_, float heightScaleMax_) {
    const DecalHandle* handle = engine()->decals().find(decal);
    if (!handle) return;
    // Only the first shadow joins the manager's shadow list. An unknown decal leaves any current
    // shadow as it was.
    if (!shadowDecal) manager_->joinShadows(*this);
    shadowDecal = decal;
    // The shape inverts the scale and turns by -angle about the vertical axis, mapping into decal
    // space: a scale of 2 becomes 0.5.
    const float half = -angle / 2.0f;
    LMat::FromScaleRotTrans(shadowShape, {1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z},
                            {0, mirel::DMathSin(half), 0, mirel::DMathCos(half)}, {0, 0, 0});
    // The alpha is the decal's own alpha times the given one: 0.8 and 0.5 give 0.4.
    shadowAlpha = handle->alpha * alpha;
    heightScale = heightScaleValue;
    heightScaleMin = heightScaleMin_;
    heightScaleMax = heightScaleMax_;
}

void Object::clearShadow() {
    if (!shadowDecal) return;
    manager_->leaveShadows(*this);
    shadowDecal = 0;
}

// The shadow widens by c = 1 + height above the ground x heightScale (within its limits).
LMat Object::shadowMatrix() const {
    // The difference is taken in 64 bits before the float conversion, so it cannot overflow. For a
    // height of 2048 and heightScale 0.5, c is 1 + 2048 x 0.5 / 1024 = 2, which limits of 1 and 3
    // leave as it is.
    const float height = static_cast<float>(int64_t{position_.y} - groundHeight);
    // A script may give the limits in either order.
    const float c =
        std::clamp(1.0f + height * heightScale / 1024.0f, std::min(heightScaleMin, heightScaleMax),
                   std::max(heightScaleMin, heightScaleMax));
    // The placement undoes the object's facing and its translation down to the ground, and divides
    // x and z by c so the decal covers c times the width. Multiply43 then joins it with the
    // shadow's own shape.
    const float half = -(static_cast<float>(facing) / 1024.0f) / 2.0f;
    LMat placement;
    LMat::FromScaleRotTrans(
        placement, {1.0f / c, 1.0f, 1.0f / c}, {0, mirel::DMathSin(half), 0, mirel::DMathCos(half)},
        {-static_cast<float>(position_.x) / 1024.0f, -static_cast<float>(groundHeight) / 1024.0f,
         -static_cast<float>(position_.z) / 1024.0f});
    LMat out;
    LMat::Multiply43(placement, shadowShape, out);
    return out;
}

void Object::registerDecalRelative(const LVec& offset, uint32_t decal, float alpha, float angle,
                                   const LVec& size, uint32_t frameStart, uint32_t frameEnd,
                                   uint32_t frameDead) {
    // The offset turns with the facing about the vertical axis: with a near 1.5708, an offset of
    // (1, 0, 0) becomes (0, 0, -1). The decal's angle adds the same turn.
    const float a = static_cast<float>(facing) / 1024.0f;
    const float c = mirel::DMathCos(a), s = mirel::DMathSin(a);
    FixedVec3 turned;
    turned.setFromFloat({offset.x * c + offset.z * s, offset.y, -offset.x * s + offset.z * c});
    // The sums are made in 64 bits before scaling by 1/1024 into float units.
    const LVec at{static_cast<float>(int64_t{position_.x} + turned.x) / 1024.0f,
                  static_cast<float>(int64_t{position_.y} + turned.y) / 1024.0f,
                  static_cast<float>(int64_t{position_.z} + turned.z) / 1024.0f};
    manager_->map().registerDecal(at, decal, alpha, angle + a, size, frameStart, frameEnd,
                                  frameDead);
}

// The current geometry at the object, each slot's geometry at its offset turned with the
// object; a material reading the frame buffer sets bit 2 of the engine's draw-flag word.
void Object::placeGeometries() {
    Engine& e = *engine();
    // Each placed instance advances one animation frame. Any instance whose material reads the
    // frame buffer ORs 4 into the engine's frame flags, which draw tests afterwards.
    const auto forward = [&e](L3DObjectInstance& instance) {
        instance.ForwardAnimFrame();
        if (instance.materialFlags & L3DObjectInstance::MaterialReadsFrameBuffer)
            e.setFrameFlags(e.frameFlags() | 0x4u);
    };
    const LVec at = position_.toFloat();
    if (currentGeometry && currentGeometry->object.instance) {
        L3DObjectInstance& instance = *currentGeometry->object.instance;
        placeInstance(instance, at, rotation, {1, 1, 1});
        forward(instance);
    }
    for (const ExtendSlot& slot : extends) {
        if (!slot.animation || !slot.animation->geometry->object.instance) continue;
        L3DObjectInstance& instance = *slot.animation->geometry->object.instance;
        // Slot offsets and rotations are in object space: the offset is turned by the object's
        // rotation, and the slot rotation is composed with it.
        const LVec offset = kel::rotateVector(rotation, slot.offset);
        LQuat turn;
        LQuat::Multiply(turn, rotation, slot.rotation);
        placeInstance(instance, {at.x + offset.x, at.y + offset.y, at.z + offset.z}, turn,
                      slot.scale);
        forward(instance);
    }
}

void Object::buildReceivers() {
    // Receiver 0 gathers the collision groups of type 3, and receiver 1 those of type 6.
    const uint32_t types[2] = {3, 6};
    for (uint32_t i = 0; i < 2; ++i) {
        HitReceiver& receiver = receivers[i];
        if (currentGeometry)
            receiver.volume.buildFromGroups(currentGeometry->object, types[i], position_);
        else
            receiver.volume = HitVolume{};
        // A receiver with a positive radius centres on its volume. Otherwise it sits at the
        // object's position raised to the middle of the body cylinder: bottom 0 and top 2048 give
        // 1024 above.
        if (receiver.volume.radius > 0) {
            receiver.centre.setFromFloat(
                {receiver.volume.centre[0], receiver.volume.centre[1], receiver.volume.centre[2]});
        } else {
            const int64_t middle = (int64_t{body.bottom} + body.top) / 2;
            receiver.centre = {position_.x, offsetFixed(position_.y, middle), position_.z};
        }
        for (uint32_t& countdown : receiver.countdowns) countdown >>= 1;
        // Each update starts the receiver's notifies afresh.
        receiver.notifies.reset();
    }
}

void Object::draw(L3DRenderer& renderer, const LVec& light, const float colour1[4],
                  const float colour2[4]) {
    // A hidden object is skipped entirely; even the light direction is not set.
    if (flags & kHidden) return;
    LVec unit;
    LVec::Normalize(light, unit);
    const float direction3[3] = {unit.x, unit.y, unit.z};
    renderer.SetLightDir(direction3);
    // Draw option 2 is used only while no frame flag is set; once an instance reading the frame
    // buffer sets bit 2, the option is 0.
    const uint32_t option = engine()->frameFlags() == 0 ? 2 : 0;
    if (currentGeometry && currentGeometry->object.instance)
        renderer.DrawObjectInstance(l3dPartDraws(*currentGeometry->object.instance), colour1,
                                    colour2, option);
    // Extend slots are drawn with the same colours and option as the current geometry.
    for (const ExtendSlot& slot : extends)
        if (slot.animation && slot.animation->geometry->object.instance)
            renderer.DrawObjectInstance(l3dPartDraws(*slot.animation->geometry->object.instance),
                                        colour1, colour2, option);
}

}  // namespace vor
