// The player context: the player's own id, its geometries and animations, effects, visibility
// and parameters; the moves, attacks and bullets register from their own files.
#include "engine/action/natives/player_natives.h"

#include <string>

#include "engine/action/natives/native_support.h"
#include "engine/script/script_native.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"

namespace kel {

namespace {

// Scripts hold geometry and animation handles as plain integers; the lookups below cast them to
// unsigned keys of the player's id tables.
int32_t idArg(const ScriptObject& handle) { return handle.toInt(); }

// The animation entry a handle names; null (after the report) for a stale or invented id, and
// null without a report for 0 or null.
AnimationEntry* animationArg(Player& player, const ScriptObject& handle, const char16_t* native) {
    // A 0 is what entryId gives for a missing entry, so a handle from a failed playerGetAnimation
    // passes through these natives quietly instead of reporting twice.
    const int32_t id = idArg(handle);
    if (id == 0) return nullptr;
    AnimationEntry* entry = player.animationIds.find(static_cast<uint32_t>(id));
    if (!entry) scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid animation(%d)", native, id);
    return entry;
}

// Unlike animationArg, 0 gets no special case: it is looked up like any other id and reported when
// the table has no such geometry.
Geometry* geometryArg(Player& player, const ScriptObject& handle, const char16_t* native) {
    const int32_t id = idArg(handle);
    Geometry* geometry = player.geometryIds.find(static_cast<uint32_t>(id));
    if (!geometry) scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid geometry(%d)", native, id);
    return geometry;
}

int32_t entryId(const AnimationEntry* entry) { return entry ? static_cast<int32_t>(entry->id) : 0; }

// 0 is also the answer when no player is calling.
int32_t playerGetId(HSQUIRRELVM vm) {
    Player* player = callingPlayer(vm);
    return player ? player->slot() : 0;
}

// Loads the named geometry from the player's own directory through its model, then registers it
// and each of its animations so the other natives can reach them by id; 0 when there is no calling
// player or the load fails.
int32_t playerLoadGeometry(HSQUIRRELVM vm, const char16_t* name) {
    Player* player = callingPlayer(vm);
    if (!player) return 0;
    Geometry* geometry = player->model.load(*player->engine(), player->directory(), name);
    if (!geometry) return 0;
    // Each id is written back into its object, which is how entryId and the model's current
    // animation can later hand the same number back to the script.
    geometry->id = player->geometryIds.insert(geometry);
    // The default entry gets an id too, so playerGetAnimationDefault always has one to return for
    // a loaded geometry.
    geometry->defaultEntry.id = player->animationIds.insert(&geometry->defaultEntry);
    for (const std::unique_ptr<AnimationEntry>& entry : geometry->animations)
        entry->id = player->animationIds.insert(entry.get());
    return static_cast<int32_t>(geometry->id);
}

// 0 both for a bad geometry handle and for a name the geometry does not have.
int32_t playerGetAnimation(HSQUIRRELVM vm, ScriptObject geometry, const char16_t* name) {
    Player* player = callingPlayer(vm);
    Geometry* g = player ? geometryArg(*player, geometry, u"playerGetAnimation") : nullptr;
    return g ? entryId(g->findAnimation(name)) : 0;
}

int32_t playerGetAnimationDefault(HSQUIRRELVM vm, ScriptObject geometry) {
    Player* player = callingPlayer(vm);
    Geometry* g = player ? geometryArg(*player, geometry, u"playerGetAnimationDefault") : nullptr;
    return g ? entryId(&g->defaultEntry) : 0;
}

// Answers null rather than 0 when no animation is playing or no player calls.
ScriptObject playerGetCurrentAnimation(HSQUIRRELVM vm) {
    Player* player = callingPlayer(vm);
    if (!player || !player->model.currentAnimation) return ScriptObject::makeNull(vm);
    return ScriptObject::fromInt(vm, entryId(player->model.currentAnimation));
}

// A bad handle is reported and leaves the model's animation as it was; a 0 handle is ignored
// without a report.
void playerSetCurrentAnimation(HSQUIRRELVM vm, ScriptObject animation) {
    Player* player = callingPlayer(vm);
    if (!player) return;
    if (AnimationEntry* entry = animationArg(*player, animation, u"playerSetCurrentAnimation"))
        player->model.setAnimation(entry);
}

void playerAddCurrentAnimation(HSQUIRRELVM vm, ScriptObject animation) {
    Player* player = callingPlayer(vm);
    if (!player) return;
    if (AnimationEntry* entry = animationArg(*player, animation, u"playerAddCurrentAnimation"))
        player->model.addAnimation(entry);
}

// 0 for a bad or 0 handle and for no calling player, so a result of 0 does not prove the animation
// has no frames.
int32_t playerGetAnimationLastFrame(HSQUIRRELVM vm, ScriptObject animation) {
    Player* player = callingPlayer(vm);
    AnimationEntry* entry =
        player ? animationArg(*player, animation, u"playerGetAnimationLastFrame") : nullptr;
    return entry ? entry->lastFrame() : 0;
}

int32_t playerGetAnimationLoopFrame(HSQUIRRELVM vm, ScriptObject animation) {
    Player* player = callingPlayer(vm);
    AnimationEntry* entry =
        player ? animationArg(*player, animation, u"playerGetAnimationLoopFrame") : nullptr;
    return entry ? entry->loopFrame() : 0;
}

// Reads the options table: "system" selects the common effect set, "life" defaults to -1, "pos" to
// the origin, "scale" to 1 on each axis, and the rotation comes from "rot" or "rots".
void playerShowEffect(HSQUIRRELVM vm, int32_t index, ScriptObject options) {
    Player* player = callingPlayer(vm);
    if (!player) return;
    const NativeOptions o(u"playerShowEffect", options);
    const bool common = o.getBool(u"system", false);
    const int32_t life = o.getInt(u"life", -1);
    // The position passes through fixedOf and back, so it reaches the model already rounded to the
    // 1/1024 grid that player positions use.
    const LVec at = fixedOf(o.getVec3(u"pos", Vec3{0.0f, 0.0f, 0.0f})).toFloat();
    const LQuat turn = effectRotation(o);
    const Vec3 scale = o.getVec3(u"scale", Vec3{1.0f, 1.0f, 1.0f});
    // playEffect takes plain float arrays, so each vector and the quaternion are spread out in x,
    // y, z(, w) order.
    const float position[3] = {at.x, at.y, at.z};
    const float rotation[4] = {turn.x, turn.y, turn.z, turn.w};
    const float size[3] = {scale.x, scale.y, scale.z};
    player->model.playEffect(common, static_cast<uint32_t>(index), life, position, rotation, size);
}

// Drawn means the hidden link flag is clear; false when no player calls.
bool playerIsDraw(HSQUIRRELVM vm) {
    Player* player = callingPlayer(vm);
    return player && !(player->linkFlags & kLinkHidden);
}

void playerSetDraw(HSQUIRRELVM vm, bool draw) {
    Player* player = callingPlayer(vm);
    if (!player) return;
    // Only the kLinkHidden bit changes; every other link flag keeps its value.
    player->linkFlags = draw ? player->linkFlags & ~kLinkHidden : player->linkFlags | kLinkHidden;
}

// The player's parameter of that index, or null after the report naming the native.
ParameterRecord* parameterArg(HSQUIRRELVM vm, int32_t index, const char16_t* native) {
    Player* player = callingPlayer(vm);
    // A bad index is reported by checkIndex; a missing player gives null with no report from here.
    if (!player || !checkIndex(index, player->parameters.size(), native)) return nullptr;
    return &player->parameters[static_cast<size_t>(index)];
}

// Registered as "playerGetParameterValue", the same script name as the slot native, but this one
// takes no slot and always reads the calling player.
int32_t callingPlayerGetParameterValue(HSQUIRRELVM vm, int32_t index) {
    const ParameterRecord* r = parameterArg(vm, index, u"playerGetParameterValue");
    return r ? r->value : 0;
}

void callingPlayerSetParameterValue(HSQUIRRELVM vm, int32_t index, int32_t value) {
    if (ParameterRecord* r = parameterArg(vm, index, u"playerSetParameterValue"))
        r->setValue(value);
}

// Resets the value to the engine's definition's initial value through setValue.
void playerInitParameterValue(HSQUIRRELVM vm, int32_t index) {
    ParameterRecord* r = parameterArg(vm, index, u"playerInitParameterValue");
    Player* player = callingPlayer(vm);
    if (!r || !player) return;
    const std::vector<ParameterDefinition>& definitions =
        player->engine()->playerParameterDefinitions();
    // The index is checked a second time, against the engine's definitions, so a player with more
    // parameters than definitions reports here instead of reading past the list.
    if (checkIndex(index, definitions.size(), u"playerInitParameterValue"))
        r->setValue(definitions[static_cast<size_t>(index)].initial);
}

void playerSetParameterRange(HSQUIRRELVM vm, int32_t index, int32_t min, int32_t max) {
    // The current flag is passed back to define so that only the bounds change.
    if (ParameterRecord* r = parameterArg(vm, index, u"playerSetParameterRange"))
        r->define(min, max, r->flag);
}

void playerSetParameterFlag(HSQUIRRELVM vm, int32_t index, int32_t flag) {
    if (ParameterRecord* r = parameterArg(vm, index, u"playerSetParameterFlag")) r->flag = flag;
}

// The pairs array is flat: [index0, factor0, index1, factor1, ...].
void playerSetParameterCondition(HSQUIRRELVM vm, int32_t index, ScriptObject pairs, int32_t limit) {
    ParameterRecord* r = parameterArg(vm, index, u"playerSetParameterCondition");
    if (!r) return;
    // Half the size, rounded down, so an odd trailing element is dropped: 5 elements give 2
    // conditions. A non-array gives 0, and limit is still passed to setConditions.
    const int32_t count = pairs.getType() == OT_ARRAY
                              ? boundedCount(pairs.size() / 2, u"playerSetParameterCondition")
                              : 0;
    r->setConditions(count, limit);
    for (int32_t i = 0; i < count; ++i) {
        // A missing or non-integer index becomes -1 and a missing factor becomes 1.0.
        r->conditions[static_cast<size_t>(i)].index = pairs.getIntAtOr(2 * i, -1);
        r->conditions[static_cast<size_t>(i)].factor = pairs.getFloatAtOr(2 * i + 1, 1.0f);
    }
}

// Answers the origin when no player calls, where the slot version answers null.
ScriptObject callingPlayerGetPos(HSQUIRRELVM vm) {
    Player* player = callingPlayer(vm);
    const LVec at = player ? player->position.toFloat() : LVec{0.0f, 0.0f, 0.0f};
    return makeVec3(vm, at.x, at.y, at.z);
}

}  // namespace

LQuat effectRotation(const NativeOptions& options) {
    // A single "rot" string wins; "rots" is only read when it is absent.
    if (const char16_t* text = options.getString(u"rot", nullptr)) return rotationFromString(text);
    const ScriptObject array = options.get(u"rots");
    // Neither key, or a "rots" that is not an array, gives the identity rotation.
    if (array.getType() != OT_ARRAY) return kIdentityRotation;
    std::vector<const char16_t*> texts;
    for (int32_t i = 0; i < array.size(); ++i) texts.push_back(array.getStringAt(i));
    return rotationFromStrings(texts);
}

// Maps the slot of the object that owns the running script to the engine's player in that slot.
Player* callingPlayer(HSQUIRRELVM vm) {
    return callingSlotObject(vm, [](Engine& engine, int32_t slot) { return engine.player(slot); });
}

FixedVec3 fixedOf(const Vec3& v) {
    FixedVec3 fixed;
    fixed.setFromFloat({v.x, v.y, v.z});
    return fixed;
}

LQuat degreesRotation(const LVec& axis, float degrees) {
    return axisRotation(axis, degreesToRadians(degrees));
}

// The player context's script table; the move, attack and bullet natives are added to the same
// table afterwards.
void registerPlayerNatives(const ScriptObject& table) {
    table.addFunction(u"playerGetId", &playerGetId)
        .addFunction(u"playerLoadGeometry", &playerLoadGeometry)
        .addFunction(u"playerGetAnimation", &playerGetAnimation)
        .addFunction(u"playerGetAnimationDefault", &playerGetAnimationDefault)
        .addFunction(u"playerGetCurrentAnimation", &playerGetCurrentAnimation)
        .addFunction(u"playerSetCurrentAnimation", &playerSetCurrentAnimation)
        .addFunction(u"playerAddCurrentAnimation", &playerAddCurrentAnimation)
        .addFunction(u"playerGetAnimationLastFrame", &playerGetAnimationLastFrame)
        .addFunction(u"playerGetAnimationLoopFrame", &playerGetAnimationLoopFrame)
        .addFunction(u"playerShowEffect", &playerShowEffect)
        .addFunction(u"playerIsDraw", &playerIsDraw)
        .addFunction(u"playerSetDraw", &playerSetDraw)
        .addFunction(u"playerGetParameterValue", &callingPlayerGetParameterValue)
        .addFunction(u"playerSetParameterValue", &callingPlayerSetParameterValue)
        .addFunction(u"playerInitParameterValue", &playerInitParameterValue)
        .addFunction(u"playerSetParameterRange", &playerSetParameterRange)
        .addFunction(u"playerSetParameterFlag", &playerSetParameterFlag)
        .addFunction(u"playerSetParameterCondition", &playerSetParameterCondition)
        .addFunction(u"playerGetPos", &callingPlayerGetPos);
    registerPlayerMoveNatives(table);
    registerAttackNatives(table);
    registerBulletNatives(table);
}

}  // namespace kel
