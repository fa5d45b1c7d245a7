// The global context, where the system script runs: the older sprite layer's natives, the
// script engines' global natives and switches, the action engine's task control, views and
// parameter definitions, and the creation natives of the engine's own sprite layer. The guide
// context starts with the same sprite natives.
#include "engine/action/native_support.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/engine_switch.h"
#include "engine/script_engines/shared_natives.h"

namespace kel {

namespace {

// Each native first finds the engine of the calling VM; without one it does nothing and returns
// false or 0.
void systemRequestExit(HSQUIRRELVM vm) {
    if (Engine* engine = callingKelEngine(vm)) engine->requestExit();
}

bool systemIsTaskEnable(HSQUIRRELVM vm) {
    Engine* engine = callingKelEngine(vm);
    return engine && engine->taskEnable();
}

void systemSetTaskEnable(HSQUIRRELVM vm, bool enable) {
    if (Engine* engine = callingKelEngine(vm)) engine->setTaskEnable(enable);
}

void systemSetDrawTypeNormal(HSQUIRRELVM vm, bool single) {
    if (Engine* engine = callingKelEngine(vm)) engine->setSingleView(single);
}

void systemResetFrameController(HSQUIRRELVM vm) {
    if (Engine* engine = callingKelEngine(vm)) engine->requestResync();
}

// The count goes through boundedCount, which reports under this native's name, before the list is
// grown.
void systemSetParameterCount(HSQUIRRELVM vm, int32_t count) {
    if (Engine* engine = callingKelEngine(vm))
        growTo(engine->systemParameters(), boundedCount(count, u"systemSetParameterCount"));
}

// The index is checked against the list's current size, so systemSetParameterCount must have grown
// the list first.
void systemSetParameterDefine(HSQUIRRELVM vm, int32_t index, int32_t min, int32_t max,
                              int32_t flag) {
    Engine* engine = callingKelEngine(vm);
    if (engine && checkIndex(index, engine->systemParameters().size(), u"systemSetParameterDefine"))
        engine->systemParameters()[static_cast<size_t>(index)].define(min, max, flag);
}

void playerSetParameterCount(HSQUIRRELVM vm, int32_t count) {
    if (Engine* engine = callingKelEngine(vm))
        growTo(engine->playerParameterDefinitions(),
               boundedCount(count, u"playerSetParameterCount"));
}

// The whole definition, initial value included, is replaced; the index must lie within the count
// set by playerSetParameterCount.
void playerSetParameterDefine(HSQUIRRELVM vm, int32_t index, int32_t initial, int32_t min,
                              int32_t max, int32_t flag) {
    Engine* engine = callingKelEngine(vm);
    if (engine &&
        checkIndex(index, engine->playerParameterDefinitions().size(), u"playerSetParameterDefine"))
        engine->playerParameterDefinitions()[static_cast<size_t>(index)] =
            ParameterDefinition{initial, min, max, flag};
}

// Reads the live value from the slot's player, not its definition; a bad slot or index returns 0.
int32_t playerGetParameterValue(HSQUIRRELVM vm, int32_t slot, int32_t index) {
    Engine* engine = callingKelEngine(vm);
    Player* player = engine ? slotPlayer(*engine, slot, u"playerGetParameterValue") : nullptr;
    if (!player || !checkIndex(index, player->parameters.size(), u"playerGetParameterValue"))
        return 0;
    return player->parameters[static_cast<size_t>(index)].value;
}

// Only the pressed plane is read, so this is true for a button that went down this frame, not for
// one still held.
bool ctrlGetEvent(HSQUIRRELVM vm, int32_t slot, int32_t button) {
    Engine* engine = callingKelEngine(vm);
    Player* player = engine ? slotPlayer(*engine, slot, u"ctrlGetEvent") : nullptr;
    if (!player || !checkIndex(button, kControllerButtons, u"ctrlGetEvent")) return false;
    return player->controller()->pressed[button] != 0;
}

}  // namespace

// The call with the leading :: reaches the shared natives' function in the global namespace;
// without it the name would be this function and it would recurse.
void registerGlobalNatives(const ScriptObject& table) {
    registerSpriteRectNatives(table);
    ::registerGlobalNatives(table);
    registerSwitchNatives(table);
    table.addFunction(u"systemRequestExit", &systemRequestExit)
        .addFunction(u"systemIsTaskEnable", &systemIsTaskEnable)
        .addFunction(u"systemSetTaskEnable", &systemSetTaskEnable)
        .addFunction(u"systemSetDrawTypeNormal", &systemSetDrawTypeNormal)
        .addFunction(u"systemResetFrameController", &systemResetFrameController)
        .addFunction(u"systemSetParameterCount", &systemSetParameterCount)
        .addFunction(u"systemSetParameterDefine", &systemSetParameterDefine)
        .addFunction(u"playerSetParameterCount", &playerSetParameterCount)
        .addFunction(u"playerSetParameterDefine", &playerSetParameterDefine)
        .addFunction(u"playerGetParameterValue", &playerGetParameterValue)
        .addFunction(u"ctrlGetEvent", &ctrlGetEvent);
    registerSpriteRectLayerCreateNatives(table);
}

// The guide context gets only the sprite natives, without task control, views or parameter
// natives.
void registerGuideNatives(const ScriptObject& table) { registerSpriteRectNatives(table); }

}  // namespace kel
