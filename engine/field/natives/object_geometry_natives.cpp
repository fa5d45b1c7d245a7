// The object context's natives of identity, drawing, geometries and animations, extended
// slots, effects, shadow and decals.
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/object_native_support.h"
#include "engine/field/resources/decal_handles.h"
#include "engine/script/script_native.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/fixed_point.h"
#include "engine/simulation/rotation.h"

namespace vor {

namespace {

// Answers 0 when the calling entity is not an object, so a script of another entity kind gets a
// neutral id rather than a report.
int32_t objectGetBaseId(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return object ? static_cast<int32_t>(object->id()) : 0;
}

// With no own object the script receives the empty string; objectGetName below uses the same
// fallback.
ScriptObject objectGetGroup(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return ScriptObject::fromString(vm, object ? object->group() : u"");
}

ScriptObject objectGetName(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return ScriptObject::fromString(vm, object ? object->name() : u"");
}

// Only an object whose state is Active is retired and loses its shadow; in any other state, or
// with no own object, the call does nothing.
void objectRequestExit(HSQUIRRELVM vm) {
    Object* object = ownObject(vm);
    if (!object || object->state != Object::Active) return;
    object->retire();
    object->clearShadow();
}

// Drawing depends on the kHidden bit alone: true clears it and false sets it, and every other flag
// bit keeps its value.
void objectSetDraw(HSQUIRRELVM vm, bool draw) {
    if (Object* object = ownObject(vm))
        object->flags = draw ? object->flags & ~Object::kHidden : object->flags | Object::kHidden;
}

// The id goes through idValue, so when there is no own object the script gets null rather than 0.
ScriptObject objectLoadGeometry(HSQUIRRELVM vm, const char16_t* name) {
    Object* object = ownObject(vm);
    return idValue(vm, object ? object->loadGeometry(name)->id : 0);
}

// The geometry id must name one of the object's own geometries (geometryArg reports any other).
// The animation is then looked up by name in that geometry, and its id is returned, or null.
ScriptObject objectGetAnimation(HSQUIRRELVM vm, int32_t geometryId, const char16_t* name) {
    Object* object = ownObject(vm);
    Geometry* geometry = object ? geometryArg(*object, u"objectGetAnimation", geometryId) : nullptr;
    return idValue(vm, geometry ? geometry->findAnimation(name)->id : 0);
}

// Same checks as objectGetAnimation, but the geometry's default animation record supplies the id.
ScriptObject objectGetAnimationDefault(HSQUIRRELVM vm, int32_t geometryId) {
    Object* object = ownObject(vm);
    Geometry* geometry =
        object ? geometryArg(*object, u"objectGetAnimationDefault", geometryId) : nullptr;
    return idValue(vm, geometry ? geometry->defaultAnimation->id : 0);
}

// Null both with no own object and with no current animation; nothing is reported because the
// script passed no argument that could be wrong.
ScriptObject objectGetCurrentAnimation(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return idValue(vm, object && object->currentAnimation ? object->currentAnimation->id : 0);
}

// An unknown animation id is reported by animationArg and leaves the current animation unchanged.
void objectSetCurrentAnimation(HSQUIRRELVM vm, int32_t id) {
    Object* object = ownObject(vm);
    if (!object) return;
    if (GeometryAnim* record = animationArg(*object, u"objectSetCurrentAnimation", id))
        object->setCurrentAnimation(record);
}

// Same checks as objectSetCurrentAnimation, but the record goes to addCurrentAnimation instead of
// replacing the current one.
void objectAddCurrentAnimation(HSQUIRRELVM vm, int32_t id) {
    Object* object = ownObject(vm);
    if (!object) return;
    if (GeometryAnim* record = animationArg(*object, u"objectAddCurrentAnimation", id))
        object->addCurrentAnimation(record);
}

// A bad id or a missing object gives 0, which a script cannot tell apart from a real frame 0.
int32_t objectGetAnimationLastFrame(HSQUIRRELVM vm, int32_t id) {
    Object* object = ownObject(vm);
    const GeometryAnim* record =
        object ? animationArg(*object, u"objectGetAnimationLastFrame", id) : nullptr;
    return record ? static_cast<int32_t>(record->lastFrame()) : 0;
}

// Same lookup and fallbacks as objectGetAnimationLastFrame, reading the loop frame instead.
int32_t objectGetAnimationLoopFrame(HSQUIRRELVM vm, int32_t id) {
    Object* object = ownObject(vm);
    const GeometryAnim* record =
        object ? animationArg(*object, u"objectGetAnimationLoopFrame", id) : nullptr;
    return record ? static_cast<int32_t>(record->loopFrame()) : 0;
}

// The slot array grows by script request only: a count beyond 1024 slots is refused.
void objectSetExtendAnimationCount(HSQUIRRELVM vm, int32_t count) {
    Object* object = ownObject(vm);
    if (!object) return;
    // Both bounds are inclusive, so 0 and 1024 are accepted; -1 or 1025 is reported with the count
    // and the slots stay as they were.
    if (count < 0 || count > 1024) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: count out of range(%d)",
                          u"objectSetExtendAnimationCount", count);
        return;
    }
    // The range check above guarantees the unsigned cast keeps the value.
    object->setExtendCount(static_cast<uint32_t>(count));
}

// A null value passes nullptr to setExtendAnimation for the slot. Any other value is read as an
// animation id, and a bad id returns before the slot is touched.
void objectSetExtendAnimation(HSQUIRRELVM vm, int32_t slot, ScriptObject value) {
    Object* object = ownObject(vm);
    // slotArg compares against the object's current extend count, so objectSetExtendAnimationCount
    // must raise the count first; while it is 0 every slot is reported.
    if (!object || !slotArg(*object, u"objectSetExtendAnimation", slot)) return;
    GeometryAnim* record = nullptr;
    if (!value.isNull()) {
        record = animationArg(*object, u"objectSetExtendAnimation", value.toInt());
        if (!record) return;
    }
    object->setExtendAnimation(static_cast<uint32_t>(slot), record);
}

// Both the slot and the animation id are checked, each with its own report, before
// addExtendAnimation runs.
void objectAddExtendAnimation(HSQUIRRELVM vm, int32_t slot, int32_t id) {
    Object* object = ownObject(vm);
    if (!object || !slotArg(*object, u"objectAddExtendAnimation", slot)) return;
    if (GeometryAnim* record = animationArg(*object, u"objectAddExtendAnimation", id))
        object->addExtendAnimation(static_cast<uint32_t>(slot), record);
}

// "rot" is [axis, degrees, axis, degrees, ...]: the pairs' rotations composed in order.
LQuat pairRotation(const ScriptObject& pairs) {
    // Anything but an array of at least two elements yields the identity. An odd trailing element
    // is skipped: five elements give two pairs, indices 0-1 and 2-3.
    if (pairs.getType() != OT_ARRAY || pairs.size() < 2) return kel::kIdentityRotation;
    LQuat q = kel::kIdentityRotation;
    for (int32_t i = 0; i + 1 < pairs.size(); i += 2) {
        const Vec3 axis = vec3Arg(u"objectSetExtendAnimationExtra", pairs.getIndex(i));
        LVec unit;
        // The axis goes through LVec::Normalize first, so [0,2,0] with 90 is read the same as
        // [0,1,0] with 90.
        LVec::Normalize(lvecOf(axis), unit);
        const LQuat r =
            kel::axisRotation(unit, kel::degreesToRadians(pairs.getFloatAtOr(i + 1, 0)));
        // The first pair's rotation replaces the identity; each later one is combined as
        // LQuat::Multiply(q, q, r), with the running rotation as the first operand.
        if (i == 0)
            q = r;
        else
            LQuat::Multiply(q, q, r);
    }
    return q;
}

// Only keys present in the table are written, so {scale=[2,2,2]} keeps the slot's earlier offset
// and rotation.
void objectSetExtendAnimationExtra(HSQUIRRELVM vm, int32_t slot, ScriptObject table) {
    Object* object = ownObject(vm);
    if (!object || !slotArg(*object, u"objectSetExtendAnimationExtra", slot) || table.isNull())
        return;
    // The index is in range because slotArg has just checked it against the extend count.
    ExtendSlot& s = object->extends[static_cast<size_t>(slot)];
    const NativeOptions o = fieldOptions(u"objectSetExtendAnimationExtra", table);
    if (o.has(u"pos")) s.offset = lvecOf(o.getVec3(u"pos", Vec3{0, 0, 0}));
    if (o.has(u"rot")) s.rotation = pairRotation(o.get(u"rot"));
    if (o.has(u"scale")) s.scale = lvecOf(o.getVec3(u"scale", Vec3{1, 1, 1}));
}

// Option defaults: "system" false (passed as firstSet), "life" -1, "pos" the origin, "scale" 1 on
// each axis. The rotation comes from "rot" or "rots" through rotationOption.
void objectShowEffect(HSQUIRRELVM vm, int32_t effect, ScriptObject table) {
    Object* object = ownObject(vm);
    if (!object) return;
    const NativeOptions o = fieldOptions(u"objectShowEffect", table);
    const bool firstSet = o.getBool(u"system", false);
    const int32_t life = o.getInt(u"life", -1);
    FixedVec3 at;
    // The float position is converted into the fixed-point vector that showEffect takes.
    at.setFromFloat(lvecOf(o.getVec3(u"pos", Vec3{0, 0, 0})));
    object->showEffect(at, effect, firstSet, life, rotationOption(o),
                       lvecOf(o.getVec3(u"scale", Vec3{1, 1, 1})));
}

// A decal handle the engine made, or 0 (reported).
uint32_t decalArg(Object& object, const char16_t* native, int32_t handle) {
    // A handle of 0 or below is reported without a lookup; a positive handle must be found in the
    // engine's decal table.
    if (handle > 0 && object.engine()->decals().find(static_cast<uint32_t>(handle)))
        return static_cast<uint32_t>(handle);
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid decal(%d)", native, handle);
    return 0;
}

// The decal is checked before the options are read. Defaults: scale 1, rot 0 degrees (converted to
// radians), alpha 1, heightScale 0, and heightScaleMin and heightScaleMax set to the largest
// finite float, negative and positive.
void objectSetShadow(HSQUIRRELVM vm, int32_t handle, ScriptObject table) {
    Object* object = ownObject(vm);
    const uint32_t decal = object ? decalArg(*object, u"objectSetShadow", handle) : 0;
    if (!decal) return;
    const NativeOptions o = fieldOptions(u"objectSetShadow", table);
    object->setShadow(lvecOf(o.getVec3(u"scale", Vec3{1, 1, 1})),
                      kel::degreesToRadians(o.getFloat(u"rot", 0)), decal,
                      o.getFloat(u"alpha", 1.0f), o.getFloat(u"heightScale", 0),
                      o.getFloat(u"heightScaleMin", -3.4028235e38f),
                      o.getFloat(u"heightScaleMax", 3.4028235e38f));
}

void objectClearShadow(HSQUIRRELVM vm) {
    if (Object* object = ownObject(vm)) object->clearShadow();
}

// Frame counts are taken as the map's decals take them (unsigned); see Map::registerDecal.
void objectRegistDecal(HSQUIRRELVM vm, int32_t handle, ScriptObject table) {
    Object* object = ownObject(vm);
    const uint32_t decal = object ? decalArg(*object, u"objectRegistDecal", handle) : 0;
    if (!decal) return;
    const NativeOptions o = fieldOptions(u"objectRegistDecal", table);
    // Defaults are pos at the origin, alpha 1, rot 0 degrees, scale 1, frameStart 0, frameEnd 60
    // and frameDead 60. Because of the unsigned cast, a negative frame such as -1 becomes
    // 4294967295.
    object->registerDecalRelative(
        lvecOf(o.getVec3(u"pos", Vec3{0, 0, 0})), decal, o.getFloat(u"alpha", 1.0f),
        kel::degreesToRadians(o.getFloat(u"rot", 0)), lvecOf(o.getVec3(u"scale", Vec3{1, 1, 1})),
        static_cast<uint32_t>(o.getInt(u"frameStart", 0)),
        static_cast<uint32_t>(o.getInt(u"frameEnd", 60)),
        static_cast<uint32_t>(o.getInt(u"frameDead", 60)));
}

}  // namespace

// Binds the script names to the natives above; registerObjectNatives calls this before the move
// and attack parts.
void registerObjectGeometryNatives(const ScriptObject& table) {
    table.addFunction(u"objectGetBaseId", &objectGetBaseId)
        .addFunction(u"objectGetGroup", &objectGetGroup)
        .addFunction(u"objectGetName", &objectGetName)
        .addFunction(u"objectRequestExit", &objectRequestExit)
        .addFunction(u"objectSetDraw", &objectSetDraw)
        .addFunction(u"objectLoadGeometry", &objectLoadGeometry)
        .addFunction(u"objectGetAnimation", &objectGetAnimation)
        .addFunction(u"objectGetAnimationDefault", &objectGetAnimationDefault)
        .addFunction(u"objectGetCurrentAnimation", &objectGetCurrentAnimation)
        .addFunction(u"objectSetCurrentAnimation", &objectSetCurrentAnimation)
        .addFunction(u"objectAddCurrentAnimation", &objectAddCurrentAnimation)
        .addFunction(u"objectGetAnimationLastFrame", &objectGetAnimationLastFrame)
        .addFunction(u"objectGetAnimationLoopFrame", &objectGetAnimationLoopFrame)
        .addFunction(u"objectSetExtendAnimationCount", &objectSetExtendAnimationCount)
        .addFunction(u"objectSetExtendAnimation", &objectSetExtendAnimation)
        .addFunction(u"objectAddExtendAnimation", &objectAddExtendAnimation)
        .addFunction(u"objectSetExtendAnimationExtra", &objectSetExtendAnimationExtra)
        .addFunction(u"objectShowEffect", &objectShowEffect)
        .addFunction(u"objectSetShadow", &objectSetShadow)
        .addFunction(u"objectClearShadow", &objectClearShadow)
        .addFunction(u"objectRegistDecal", &objectRegistDecal);
}

}  // namespace vor
