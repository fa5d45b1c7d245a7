// The global context of "main" and "main2": the layered sprite natives, the engine core's
// global natives registered again, and the natives that steer the field engine as a whole.
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/script/script_native.h"
#include "engine/script/value_buffer.h"
#include "engine/script_engines/engine_switch.h"
#include "engine/script_engines/runtime_resource_host.h"
#include "engine/script_engines/shared_natives.h"
#include "engine/sprite_natives/sprite_natives.h"
#include "engine/system/system_input.h"

namespace vor {

namespace {

bool systemIsTaskEnable(HSQUIRRELVM vm) {
    const Engine* engine = callingFieldEngine(vm);
    return engine && engine->taskEnable();
}

void systemSetTaskEnable(HSQUIRRELVM vm, bool enable) {
    if (Engine* engine = callingFieldEngine(vm)) engine->setTaskEnable(enable);
}

bool systemIsDrawZsort() { return false; }

ScriptObject systemGetFps(HSQUIRRELVM vm) {
    const ScriptObject counts = ScriptObject::newArray(vm, 2);
    const Engine* engine = callingFieldEngine(vm);
    counts.setIntAt(0, engine ? static_cast<int32_t>(engine->pacer().stepsLastSecond()) : 0);
    counts.setIntAt(1, engine ? static_cast<int32_t>(engine->pacer().drawnLastSecond()) : 0);
    return counts;
}

// The id of the new map.
int32_t systemResetMap(HSQUIRRELVM vm, const char16_t* mapName, const char16_t* layoutName) {
    Engine* engine = callingFieldEngine(vm);
    if (!engine) return 0;
    return static_cast<int32_t>(engine->buildWorld(mapName, layoutName).map->id());
}

// A negative slot is slot 0; a slot past the System's four has no device.
bool inputSlotHasDevice(const Engine& engine, int32_t slot) {
    if (slot < 0) slot = 0;
    return slot < static_cast<int32_t>(kSystemControllers) &&
           engine.system()->controller(static_cast<uint32_t>(slot)) != nullptr;
}

bool systemIsInputDeviceExist(HSQUIRRELVM vm, int32_t slot) {
    const Engine* engine = callingFieldEngine(vm);
    return engine && inputSlotHasDevice(*engine, slot);
}

void systemSetControllerInputDevice(HSQUIRRELVM vm, int32_t controller, int32_t slot) {
    Engine* engine = callingFieldEngine(vm);
    if (controller < 0) controller = 0;
    if (slot < 0) slot = 0;
    if (!engine || controller >= static_cast<int32_t>(Engine::kControllerSlots) ||
        !inputSlotHasDevice(*engine, slot)) {
        return;
    }
    engine->setControllerDevice(static_cast<uint32_t>(controller), static_cast<uint32_t>(slot));
}

void inputCustomize(HSQUIRRELVM vm, const char16_t* name, ScriptObject arguments) {
    const Engine* engine = callingFieldEngine(vm);
    if (!engine || !engine->system()->input()) return;
    ScriptValueBuffer* buffer =
        arguments.isNull() ? nullptr : ScriptValueBuffer::create(vm, arguments);
    registerInputNatives(engine->system()->input(), name, buffer);
}

void* spriteImageLoadBase(HSQUIRRELVM vm, const char16_t* name) {
    const Engine* engine = callingFieldEngine(vm);
    if (!engine) return nullptr;
    return loadSpriteImageIn(vm, engine->baseDirectory(), name,
                             "vor::`anonymous-namespace'::spriteImageLoadBase");
}

}  // namespace

void registerGlobalNatives(const ScriptObject& table) {
    registerSpriteNatives(table);
    ::registerGlobalNatives(table);
    ::registerSwitchNatives(table);
    registerSystemEngineNatives(table);
    table.addFunction(u"systemIsTaskEnable", &systemIsTaskEnable)
        .addFunction(u"systemSetTaskEnable", &systemSetTaskEnable)
        .addFunction(u"systemClearRuntimeResources", &::systemClearRuntimeResources)
        .addFunction(u"systemIsDrawZsort", &systemIsDrawZsort)
        .addFunction(u"systemGetFps", &systemGetFps)
        .addFunction(u"systemResetMap", &systemResetMap)
        .addFunction(u"systemIsInputDeviceExist", &systemIsInputDeviceExist)
        .addFunction(u"systemSetControllerInputDevice", &systemSetControllerInputDevice)
        .addFunction(u"inputCustomize", &inputCustomize)
        .addFunction(u"spriteImageLoadBase", &spriteImageLoadBase);
}

}  // namespace vor
