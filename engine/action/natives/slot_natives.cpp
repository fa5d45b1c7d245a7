/*
 * Reads either player's state by slot number for the contexts that register these natives, with
 * one write, the parameter value. Each native finds the calling engine, then the player through
 * slotPlayer, which reports a bad slot under the native's name. The parameter natives then check
 * the index against that player's own parameter list. Positions and cylinder sizes are held in
 * fixed point and are divided back into world units on the way out.
 */
#include "engine/action/natives/slot_natives.h"

#include "engine/action/natives/native_support.h"
#include "engine/script/vec3.h"
#include "engine/simulation/angles.h"

namespace kel {

namespace {

Player* callingPlayer(HSQUIRRELVM vm, int32_t slot, const char16_t* native) {
    Engine* engine = callingKelEngine(vm);
    return engine ? slotPlayer(*engine, slot, native) : nullptr;
}

ParameterRecord* parameterOf(HSQUIRRELVM vm, int32_t slot, int32_t index, const char16_t* native) {
    Player* player = callingPlayer(vm, slot, native);
    if (!player || !checkIndex(index, player->parameters.size(), native)) return nullptr;
    return &player->parameters[static_cast<size_t>(index)];
}

ScriptObject worldUnits(HSQUIRRELVM vm, const FixedVec3& v) {
    const LVec units = v.toFloat();
    return makeVec3(vm, units.x, units.y, units.z);
}

}  // namespace

const char16_t* playerGetName(HSQUIRRELVM vm, int32_t slot) {
    Player* player = callingPlayer(vm, slot, u"playerGetName");
    return player ? player->directory() : nullptr;
}

int32_t playerGetParameterValue(HSQUIRRELVM vm, int32_t slot, int32_t index) {
    const ParameterRecord* record = parameterOf(vm, slot, index, u"playerGetParameterValue");
    return record ? record->value : 0;
}

void playerSetParameterValue(HSQUIRRELVM vm, int32_t slot, int32_t index, int32_t value) {
    if (ParameterRecord* record = parameterOf(vm, slot, index, u"playerSetParameterValue"))
        record->setValue(value);
}

float playerGetParameterRate(HSQUIRRELVM vm, int32_t slot, int32_t index) {
    const ParameterRecord* record = parameterOf(vm, slot, index, u"playerGetParameterRate");
    if (!record || record->range == 0.0f) return 0.0f;
    return static_cast<float>(record->value - record->min) / record->range;
}

ScriptObject playerGetCollMove(HSQUIRRELVM vm, int32_t slot) {
    Player* player = callingPlayer(vm, slot, u"playerGetCollMove");
    if (!player) return ScriptObject::makeNull(vm);
    const ScriptObject table = ScriptObject::newTable(vm);
    table.setFloat(u"radius", static_cast<float>(player->cylinder.radius) / kFixedOne);
    table.setFloat(u"top", static_cast<float>(player->cylinder.top) / kFixedOne);
    table.setFloat(u"bottom", static_cast<float>(player->cylinder.bottom) / kFixedOne);
    return table;
}

ScriptObject playerGetPos(HSQUIRRELVM vm, int32_t slot) {
    Player* player = callingPlayer(vm, slot, u"playerGetPos");
    return player ? worldUnits(vm, player->position) : ScriptObject::makeNull(vm);
}

float playerGetRot(HSQUIRRELVM vm, int32_t slot) {
    Player* player = callingPlayer(vm, slot, u"playerGetRot");
    return player ? angleToDegrees(player->angle) : 0.0f;
}

ScriptObject playerGetDamageTarget(HSQUIRRELVM vm, int32_t slot) {
    Player* player = callingPlayer(vm, slot, u"playerGetDamageTarget");
    return player ? worldUnits(vm, player->centre) : ScriptObject::makeNull(vm);
}

bool ctrlGetEvent(HSQUIRRELVM vm, int32_t slot, int32_t button) {
    Player* player = callingPlayer(vm, slot, u"ctrlGetEvent");
    if (!player || !checkIndex(button, kControllerButtons, u"ctrlGetEvent")) return false;
    return player->controller()->pressed[button] != 0;
}

}  // namespace kel
