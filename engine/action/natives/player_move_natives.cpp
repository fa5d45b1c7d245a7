// The player context's moves and turns, damage queries, the other player, the controller's
// button flags and quiescence.
#include "engine/action/natives/native_support.h"
#include "engine/action/natives/player_natives.h"
#include "engine/script/native_args.h"
#include "engine/script/script_native.h"
#include "engine/simulation/angles.h"

namespace kel {

namespace {

// These values index vector components as component() maps them: side is x, up is y and forward is
// z.
enum Axis { kSide = 0, kUp = 1, kForward = 2 };

// One axis of the move model; speeds in world units per frame, bias a factor.
void setAxis(Player& p, int axis, float speed, float target, float accel, float bias) {
    // axisOf selects the component of each vector for the axis. Every float is converted by
    // toFixed before it is stored.
    axisOf(p.speed, axis) = toFixed(speed);
    axisOf(p.target, axis) = toFixed(target);
    axisOf(p.accel, axis) = toFixed(accel);
    axisOf(p.bias, axis) = toFixed(bias);
}

const Vec3 kZero{0.0f, 0.0f, 0.0f};
// Only 0 and 1 pick x and y. Every other value, kForward included, picks z.
float component(const Vec3& v, int axis) { return axis == kSide ? v.x : axis == kUp ? v.y : v.z; }

void setAll(HSQUIRRELVM vm, const Vec3& speed, const Vec3& target, const Vec3& accel,
            const Vec3* bias) {
    // Without a calling player nothing is written. A null bias sets a factor of 1.0 on every axis.
    Player* p = callingPlayer(vm);
    if (!p) return;
    for (int axis = 0; axis < 3; ++axis)
        setAxis(*p, axis, component(speed, axis), component(target, axis), component(accel, axis),
                bias ? component(*bias, axis) : 1.0f);
}

void playerSetMoveFlags(HSQUIRRELVM vm, int32_t flags) {
    // The int is stored as its bit pattern. For example, -1 sets all 32 flag bits.
    if (Player* p = callingPlayer(vm)) p->moveFlags = static_cast<uint32_t>(flags);
}
int32_t playerGetMoveResult(HSQUIRRELVM vm) {
    Player* p = callingPlayer(vm);
    // Reading back converts the bits to int32_t, so a result with bit 31 set comes out negative.
    return p ? static_cast<int32_t>(p->moveResult) : 0;
}
void playerSetMoveResult(HSQUIRRELVM vm, int32_t bits) {
    if (Player* p = callingPlayer(vm)) p->moveResult = static_cast<uint32_t>(bits);
}

void playerMove(HSQUIRRELVM vm, ScriptObject velocity) {
    const Vec3 v = vec3Arg(u"playerMove", velocity);
    // The same vector is used as both the speed and the target, with zero acceleration and a bias
    // of 1 on all three axes.
    setAll(vm, v, v, kZero, nullptr);
}
void playerMoveAccel(HSQUIRRELVM vm, ScriptObject speed, ScriptObject target, ScriptObject accel) {
    const char16_t* native = u"playerMoveAccel";
    const Vec3 s = vec3Arg(native, speed), t = vec3Arg(native, target), a = vec3Arg(native, accel);
    // The bias stays at 1 while all three acceleration values come from the script.
    setAll(vm, s, t, a, nullptr);
}
void playerMoveBias(HSQUIRRELVM vm, ScriptObject speed, ScriptObject target, ScriptObject bias) {
    const char16_t* native = u"playerMoveBias";
    const Vec3 s = vec3Arg(native, speed), t = vec3Arg(native, target), b = vec3Arg(native, bias);
    // The acceleration is zero and the bias comes from the third vector.
    setAll(vm, s, t, kZero, &b);
}
// All three axes get zero speed, target and acceleration, with a bias of 1.
void playerMoveStop(HSQUIRRELVM vm) { setAll(vm, kZero, kZero, kZero, nullptr); }

// The single-axis families, one instance per axis.
template <int Axis>
void moveOne(HSQUIRRELVM vm, float velocity) {
    // Only the axis named by the template argument is written. For example, playerMoveForward(2)
    // sets z's speed and target to 2 and leaves x and y as they were.
    if (Player* p = callingPlayer(vm)) setAxis(*p, Axis, velocity, velocity, 0.0f, 1.0f);
}
template <int Axis>
void moveOneAccel(HSQUIRRELVM vm, float speed, float target, float accel) {
    if (Player* p = callingPlayer(vm)) setAxis(*p, Axis, speed, target, accel, 1.0f);
}
template <int Axis>
void moveOneBias(HSQUIRRELVM vm, float speed, float target, float bias) {
    if (Player* p = callingPlayer(vm)) setAxis(*p, Axis, speed, target, 0.0f, bias);
}
template <int Axis>
void moveOneStop(HSQUIRRELVM vm) {
    // Unlike playerMoveStop, this clears just one axis.
    if (Player* p = callingPlayer(vm)) setAxis(*p, Axis, 0.0f, 0.0f, 0.0f, 1.0f);
}

float callingPlayerGetRot(HSQUIRRELVM vm) {
    Player* p = callingPlayer(vm);
    // This is registered as playerGetRot for the calling player itself, with 0 when there is none.
    return p ? angleToDegrees(p->angle) : 0.0f;
}
void playerSetRot(HSQUIRRELVM vm, float degrees) {
    // The converted angle goes through setRotation. The track angle below is instead wrapped with
    // wrapAngle and stored directly.
    if (Player* p = callingPlayer(vm)) p->setRotation(degreesToAngle(degrees));
}
float playerGetRotTrack(HSQUIRRELVM vm) {
    Player* p = callingPlayer(vm);
    return p ? angleToDegrees(p->trackAngle) : 0.0f;
}
void playerSetRotTrack(HSQUIRRELVM vm, float degrees) {
    // Degrees are converted to the fixed angle first and then wrapped.
    if (Player* p = callingPlayer(vm)) p->trackAngle = wrapAngle(degreesToAngle(degrees));
}
bool playerIsDamageExist(HSQUIRRELVM vm) {
    Player* p = callingPlayer(vm);
    // False also when the task has no calling player.
    return p && p->damaged;
}
float playerGetDamageRot(HSQUIRRELVM vm) {
    Player* p = callingPlayer(vm);
    return p ? angleToDegrees(p->damageAngle) : 0.0f;
}

Player* otherPlayer(HSQUIRRELVM vm, int32_t slot, const char16_t* native) {
    Player* p = callingPlayer(vm);
    // The slot is checked against 0 or 1 and may name the caller's own slot. Only a player task
    // can reach another player, through its own engine.
    return p ? slotPlayer(*p->engine(), slot, native) : nullptr;
}
int32_t otherGetParameterValue(HSQUIRRELVM vm, int32_t slot, int32_t index) {
    Player* other = otherPlayer(vm, slot, u"otherGetParameterValue");
    // The index is checked against the other player's own parameter list. Any failure gives 0.
    if (!other || !checkIndex(index, other->parameters.size(), u"otherGetParameterValue")) return 0;
    return other->parameters[static_cast<size_t>(index)].value;
}
ScriptObject otherGetDamageTarget(HSQUIRRELVM vm, int32_t slot) {
    Player* other = otherPlayer(vm, slot, u"otherGetDamageTarget");
    // With no other player the result is a zero vector, not null.
    const LVec c = other ? other->centre.toFloat() : LVec{0.0f, 0.0f, 0.0f};
    return makeVec3(vm, c.x, c.y, c.z);
}

// The calling player's controller, when the button is one of its 16.
Controller* buttonController(HSQUIRRELVM vm, int32_t button, const char16_t* native) {
    Player* p = callingPlayer(vm);
    // The button is checked before the controller is read, so every getter and setter below
    // returns false or does nothing for an index outside kControllerButtons.
    return p && checkIndex(button, kControllerButtons, native) ? p->controller() : nullptr;
}

void ctrlClear(HSQUIRRELVM vm) {
    Player* p = callingPlayer(vm);
    Controller* c = p ? p->controller() : nullptr;
    if (!c) return;
    // All three flag arrays and the analog value are zeroed for every button.
    for (uint32_t i = 0; i < kControllerButtons; ++i) {
        c->pressed[i] = c->held[i] = c->third[i] = 0;
        c->analog[i] = 0.0f;
    }
}

// This is registered as ctrlGetEvent and reads the pressed flag. The global and guide contexts
// register a different ctrlGetEvent under the same name.
bool callingPlayerCtrlGetEvent(HSQUIRRELVM vm, int32_t button) {
    Controller* c = buttonController(vm, button, u"ctrlGetEvent");
    return c && c->pressed[button];
}
bool ctrlGetStatus(HSQUIRRELVM vm, int32_t button) {
    Controller* c = buttonController(vm, button, u"ctrlGetStatus");
    return c && c->held[button];
}
bool ctrlGetIntr(HSQUIRRELVM vm, int32_t button) {
    Controller* c = buttonController(vm, button, u"ctrlGetIntr");
    return c && c->third[button];
}
void ctrlSetEvent(HSQUIRRELVM vm, int32_t button, bool on) {
    // The bool is stored into the flag array as 0 or 1.
    if (Controller* c = buttonController(vm, button, u"ctrlSetEvent")) c->pressed[button] = on;
}
void ctrlSetStatus(HSQUIRRELVM vm, int32_t button, bool on) {
    if (Controller* c = buttonController(vm, button, u"ctrlSetStatus")) c->held[button] = on;
}
void ctrlSetIntr(HSQUIRRELVM vm, int32_t button, bool on) {
    if (Controller* c = buttonController(vm, button, u"ctrlSetIntr")) c->third[button] = on;
}

void systemRequestQuiescenceMode(HSQUIRRELVM vm, int32_t frames) {
    // The caller's own slot goes with the frame count to the engine, which keeps the request.
    if (Player* p = callingPlayer(vm)) p->engine()->requestQuiescence(p->slot(), frames);
}
bool systemIsQuiesceneceOwner(HSQUIRRELVM vm) {
    Player* p = callingPlayer(vm);
    // This is true only while the engine's quiescence owner is the calling player's slot.
    return p && p->engine()->quiescenceOwner() == p->slot();
}

}  // namespace

void registerPlayerMoveNatives(const ScriptObject& table) {
    // Each single-axis family is one template instantiated three times, with kForward, kSide and
    // kUp.
    table.addFunction(u"playerSetMoveFlags", &playerSetMoveFlags)
        .addFunction(u"playerGetMoveResult", &playerGetMoveResult)
        .addFunction(u"playerSetMoveResult", &playerSetMoveResult)
        .addFunction(u"playerMove", &playerMove)
        .addFunction(u"playerMoveAccel", &playerMoveAccel)
        .addFunction(u"playerMoveBias", &playerMoveBias)
        .addFunction(u"playerMoveStop", &playerMoveStop)
        .addFunction(u"playerMoveForward", &moveOne<kForward>)
        .addFunction(u"playerMoveSide", &moveOne<kSide>)
        .addFunction(u"playerMoveUp", &moveOne<kUp>)
        .addFunction(u"playerMoveForwardAccel", &moveOneAccel<kForward>)
        .addFunction(u"playerMoveSideAccel", &moveOneAccel<kSide>)
        .addFunction(u"playerMoveUpAccel", &moveOneAccel<kUp>)
        .addFunction(u"playerMoveForwardBias", &moveOneBias<kForward>)
        .addFunction(u"playerMoveSideBias", &moveOneBias<kSide>)
        .addFunction(u"playerMoveUpBias", &moveOneBias<kUp>)
        .addFunction(u"playerMoveForwardStop", &moveOneStop<kForward>)
        .addFunction(u"playerMoveSideStop", &moveOneStop<kSide>)
        .addFunction(u"playerMoveUpStop", &moveOneStop<kUp>)
        .addFunction(u"playerGetRot", &callingPlayerGetRot)
        .addFunction(u"playerSetRot", &playerSetRot)
        .addFunction(u"playerGetRotTrack", &playerGetRotTrack)
        .addFunction(u"playerSetRotTrack", &playerSetRotTrack)
        .addFunction(u"playerIsDamageExist", &playerIsDamageExist)
        .addFunction(u"playerGetDamageRot", &playerGetDamageRot)
        .addFunction(u"otherGetParameterValue", &otherGetParameterValue)
        .addFunction(u"otherGetDamageTarget", &otherGetDamageTarget)
        .addFunction(u"ctrlClear", &ctrlClear)
        .addFunction(u"ctrlGetEvent", &callingPlayerCtrlGetEvent)
        .addFunction(u"ctrlGetStatus", &ctrlGetStatus)
        .addFunction(u"ctrlGetIntr", &ctrlGetIntr)
        .addFunction(u"ctrlSetEvent", &ctrlSetEvent)
        .addFunction(u"ctrlSetStatus", &ctrlSetStatus)
        .addFunction(u"ctrlSetIntr", &ctrlSetIntr)
        .addFunction(u"systemRequestQuiescenceMode", &systemRequestQuiescenceMode)
        .addFunction(u"systemIsQuiesceneceOwner", &systemIsQuiesceneceOwner);
}

}  // namespace kel
