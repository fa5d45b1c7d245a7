// The ctrl context, where AI brains run: the brain's own level, slot and button values, and
// what a brain may read of both players and the stage.
#include "engine/action/controller_brain.h"
#include "engine/action/natives/native_support.h"
#include "engine/action/natives/slot_natives.h"
#include "engine/action/stage.h"
#include "engine/script/script_native.h"

namespace kel {

namespace {

// The calling brain: the controller of one of the engine's players, which only a brain's task
// is owned by.
ControllerBrain* callingBrain(HSQUIRRELVM vm) {
    Controller* controller = callingSlotObject(vm, [](Engine& engine, int32_t slot) {
        Player* player = engine.player(slot);
        return player ? player->controller() : nullptr;
    });
    return static_cast<ControllerBrain*>(controller);
}

ScriptObject nullOf(HSQUIRRELVM vm) { return ScriptObject::makeNull(vm); }

int32_t brainGetLevel(HSQUIRRELVM vm) {
    ControllerBrain* brain = callingBrain(vm);
    return brain ? brain->brainLevel() : 0;
}

int32_t brainGetPlayerId(HSQUIRRELVM vm) {
    ControllerBrain* brain = callingBrain(vm);
    return brain ? brain->slot() : 0;
}

void ctrlSetValue(HSQUIRRELVM vm, int32_t button, float value) {
    ControllerBrain* brain = callingBrain(vm);
    if (brain && checkIndex(button, kControllerButtons, u"ctrlSetValue"))
        brain->setValue(button, value);
}

ScriptObject stageGetCollMove(HSQUIRRELVM vm) {
    ControllerBrain* brain = callingBrain(vm);
    if (!brain || !brain->engine().stage()) return nullOf(vm);
    const Box& box = brain->engine().stage()->moveBox;
    const LVec min = box.min.toFloat();
    const LVec max = box.max.toFloat();
    const ScriptObject table = ScriptObject::newTable(vm);
    table.setFloat(u"minX", min.x);
    table.setFloat(u"minY", min.y);
    table.setFloat(u"minZ", min.z);
    table.setFloat(u"maxX", max.x);
    table.setFloat(u"maxY", max.y);
    table.setFloat(u"maxZ", max.z);
    return table;
}

}  // namespace

void registerCtrlNatives(const ScriptObject& table) {
    table.addFunction(u"brainGetLevel", &brainGetLevel)
        .addFunction(u"brainGetPlayerId", &brainGetPlayerId)
        .addFunction(u"ctrlSetValue", &ctrlSetValue)
        .addFunction(u"playerGetName", &playerGetName)
        .addFunction(u"playerGetParameterValue", &playerGetParameterValue)
        .addFunction(u"playerGetCollMove", &playerGetCollMove)
        .addFunction(u"playerGetPos", &playerGetPos)
        .addFunction(u"playerGetRot", &playerGetRot)
        .addFunction(u"playerGetDamageTarget", &playerGetDamageTarget)
        .addFunction(u"bulletGetReport", &bulletGetReport)
        .addFunction(u"stageGetCollMove", &stageGetCollMove);
}

}  // namespace kel
