/*
 * Loads or shares models into owned geometries, indexes their animations and collision-group
 * types, and drives whichever geometry is current. `adopt` is the common end of `load` and
 * `share`: it keeps a geometry only when it has both an instance and model data, and then builds
 * its animation entries and flags. `setAnimation` and `addAnimation` pick what plays on the
 * current instance. `place`, `draw`, `playEffect` and `stopKeyed` all act through `instance()`, so
 * they do nothing until an animation entry has made some geometry current. `clear` must stop keyed
 * effects before it frees the geometries that `current` points into.
 */
#include "engine/action/object_model.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "effects/L3DEffectManager.h"
#include "engine/action/action_engine.h"
#include "engine/action/lit_draw.h"
#include "engine/action/setup/se_group_list.h"
#include "engine/simulation/world_draw.h"
#include "engine/system/system.h"
#include "foundation/DStr.h"
#include "model3d/L3DAnimInstance.h"
#include "platform/os/cp932.h"
#include "render3d/L3DRenderer.h"

namespace kel {

namespace {

// List texts of sound-effect groups are at most this many units.
constexpr size_t kSeListCapacity = 512;

// An animation without a name reads as the empty string, so the name comparisons below never
// receive a null pointer.
const char* nameOf(const L3DAnimData& anim) { return anim.name.Text() ? anim.name.Text() : ""; }

// The lengths are checked first, so the compare over b's length covers all of `a` and a longer
// name that merely starts with `b` does not match.
bool sameName(const char* a, const std::string& b) {
    return std::strlen(a) == b.size() && mirel::DStrCompareNoCase(a, b.c_str(), b.size()) == 0;
}

}  // namespace

int32_t AnimationEntry::lastFrame() const {
    return animation && animation->anim ? static_cast<int32_t>(animation->anim->endFrame) : 0;
}

// The loop frame is one past the stored loop frame, capped at the last frame; adding one in 64
// bits keeps the largest stored value from overflowing. Example: end 60 and loop 20 give 21; end
// 60 and loop 60 give 60.
int32_t AnimationEntry::loopFrame() const {
    if (!animation || !animation->anim) return 0;
    const int64_t loop = int64_t{animation->anim->loopFrame} + 1;
    return static_cast<int32_t>(std::min<int64_t>(lastFrame(), loop));
}

AnimationEntry* Geometry::findAnimation(const char16_t* name) {
    // The UTF-16 name is converted so it can be compared with the model's narrow animation names;
    // a null name searches for the empty string.
    const std::string wanted = platform::os::utf16ToCp932(name ? name : u"");
    for (const std::unique_ptr<AnimationEntry>& entry : animations)
        if (sameName(nameOf(*entry->animation->anim), wanted)) return entry.get();
    return &defaultEntry;
}

// Returns null and lets the geometry be destroyed when the model has no instance or no data.
// Otherwise the geometry is moved into `geometries`, and the returned pointer stays valid until
// `clear`.
Geometry* ObjectModel::adopt(std::unique_ptr<Geometry> geometry) {
    L3DObjectInstance* instance = geometry->model.instance.Get();
    if (!instance || !geometry->model.data) return nullptr;
    // The default entry gets its geometry even when no "default" animation exists, because
    // `setAnimation` ignores entries without a geometry.
    geometry->defaultEntry.geometry = geometry.get();
    auto& anims = geometry->model.data->anims;
    for (auto it = anims._GetFirstNode(); it != anims._GetEndNode(); it = it.Next()) {
        // Animations that `da3dIsNotEditViewAnim` rejects get no entry and cannot be found by
        // name.
        if (!da3dIsNotEditViewAnim(nameOf(*it.GetRef()))) continue;
        auto entry = std::make_unique<AnimationEntry>();
        entry->geometry = geometry.get();
        entry->animation = instance->FindAnimInstance(it.GetRef());
        // Only the first animation named "default" (case ignored) becomes the default entry's
        // animation.
        if (sameName(nameOf(*it.GetRef()), "default") && !geometry->defaultEntry.animation)
            geometry->defaultEntry.animation = entry->animation;
        geometry->animations.push_back(std::move(entry));
    }
    auto& groups = geometry->model.data->collGroups;
    for (auto it = groups._GetFirstNode(); it != groups._GetEndNode(); it = it.Next()) {
        const uint32_t type = it.GetRef()->type;
        if (type == 0) geometry->flags |= kGeometryHasCylinder;
        if (type == 3) geometry->flags |= kGeometryHasBody;
        if (type == 4) geometry->flags |= kGeometryHasAttack;
    }
    geometries.push_back(std::move(geometry));
    return geometries.back().get();
}

Geometry* ObjectModel::load(Engine& engine, const char16_t* directory, const char16_t* name) {
    // The sound-effect group list for the directory is built into a fixed buffer of
    // `kSeListCapacity` units before the model loads.
    char16_t list[kSeListCapacity];
    buildSeGroupList(list, engine.setup().se, engine.setup().stage, directory, false,
                     seGroupFileExists);
    // A null directory or name counts as empty, so the path is their plain concatenation.
    const std::u16string path = std::u16string(directory ? directory : u"") + (name ? name : u"");
    auto geometry = std::make_unique<Geometry>();
    Da3dObject::loadWithSeGroups(list, *engine.system(), geometry->model, path.c_str());
    return adopt(std::move(geometry));
}

Geometry* ObjectModel::share(const Geometry& source) {
    auto geometry = std::make_unique<Geometry>();
    // The new geometry's model is assigned from the source's model, and then gets its own
    // animation entries and flags through `adopt`.
    Da3dObject::assign(source.model, geometry->model);
    return adopt(std::move(geometry));
}

L3DObjectInstance* ObjectModel::instance() const {
    return current ? current->model.instance.Get() : nullptr;
}

void ObjectModel::stopKeyed() const {
    L3DObjectInstance* keyed = instance();
    if (!keyed || !keyed->renderer) return;
    if (keyed->renderer->effectManager) keyed->renderer->effectManager->StopByKey(keyed);
    if (keyed->renderer->seManager) keyed->renderer->seManager->StopOwner(keyed);
}

void ObjectModel::setAnimation(AnimationEntry* entry) {
    // Keyed effects and sounds stop even when the entry is then rejected; a null entry or an entry
    // without a geometry leaves the current geometry and entry unchanged.
    stopKeyed();
    if (!entry || !entry->geometry) return;
    current = entry->geometry;
    currentAnimation = entry;
    if (L3DObjectInstance* target = instance()) target->SetCurrentAnim(entry->animation, 1);
}

void ObjectModel::addAnimation(AnimationEntry* entry) {
    // Without a current geometry there is no instance to add to, so the call becomes a full
    // `setAnimation`.
    if (!current) {
        setAnimation(entry);
        return;
    }
    stopKeyed();
    if (!entry) return;
    // The animation goes onto the current instance whatever geometry the entry belongs to;
    // `current` and `currentAnimation` are not changed.
    if (L3DObjectInstance* target = instance()) target->SetCurrentAnim(entry->animation, 0);
}

void ObjectModel::place(const LVec& previous, const LVec& position, const LQuat& rotation) const {
    L3DObjectInstance* target = instance();
    if (!target) return;
    L3DWorldBlock& block = target->placement;
    const float before[3] = {previous.x, previous.y, previous.z};
    const float now[3] = {position.x, position.y, position.z};
    for (int axis = 0; axis < 3; ++axis) {
        block.previousPosition[axis] = before[axis];
        block.position[axis] = now[axis];
        block.movement[axis] = now[axis] - before[axis];
    }
    // The old rotation is saved as the previous rotation before the new one overwrites it;
    // reversing the two steps would make both equal.
    std::copy(std::begin(block.rotation), std::end(block.rotation), block.previousRotation);
    const float q[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    std::copy(std::begin(q), std::end(q), block.rotation);
    target->ForwardAnimFrame();
}

void ObjectModel::draw(L3DRenderer& renderer, const float lightDirection[3], const Color& light,
                       const Color& ambient) const {
    L3DObjectInstance* target = instance();
    if (!target) return;
    // The light direction is set on the renderer before the lit instance is drawn.
    setLightDirection(renderer, lightDirection);
    drawLitInstance(renderer, target, light, ambient);
}

void ObjectModel::playEffect(bool common, uint32_t index, int32_t life, const float position[3],
                             const float rotation[4], const float scale[3]) const {
    L3DObjectInstance* target = instance();
    if (!target || !target->renderer || !target->renderer->effectManager) return;
    // `common` selects the instance's first effect data; otherwise its resource effect data is
    // used. A missing set plays nothing.
    const L3D_EFFECT_DATA* data = common ? target->firstEffectData : target->resourceEffectData;
    if (!data) return;
    // The instance's placement floats and the instance itself are passed, so the effect is keyed
    // to it and follows it.
    target->renderer->effectManager->PlayAt(target->placement.floats(), target, data, index,
                                            static_cast<uint32_t>(life), position, rotation, scale);
}

void ObjectModel::clear() {
    // Keyed effects are stopped while `current` still reaches an instance; the pointers are
    // cleared before the geometries they point into are freed.
    stopKeyed();
    current = nullptr;
    currentAnimation = nullptr;
    geometries.clear();
}

}  // namespace kel
