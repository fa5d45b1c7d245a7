#include "engine/field/natives/field_switch.h"

#include "engine/field/field_engine.h"
#include "engine/script/script_native.h"
#include "engine/script/value_buffer.h"
#include "engine/script_engines/engine_switch.h"
#include "engine/script_engines/scripted_engine.h"

namespace vor {

Engine* prepareNextVorEngine(System& system, const char16_t* directory,
                             ScriptValueBuffer* arguments) {
    auto* engine = new Engine();
    engine->prepare(system, directory, arguments);
    recordNextEngine(system, engine);
    return engine;
}

namespace {

void globalPrepareNextVorEngine(HSQUIRRELVM vm, ScriptObject setup) {
    ::Engine* caller = callingEngine(vm);
    if (!caller) return;
    const ScriptObject arguments = setup.getSlot(u"args");
    ScriptValueBuffer* buffer =
        arguments.isNull() ? nullptr : ScriptValueBuffer::create(vm, arguments);
    prepareNextVorEngine(*caller->system(), setup.getString(u"dir"), buffer);
}

}  // namespace

void registerSwitchNatives(const ScriptObject& table) {
    table.addFunction(u"globalPrepareNextVorEngine", &globalPrepareNextVorEngine);
}

void registerEngineModule() { addSwitchNatives(&registerSwitchNatives); }

}  // namespace vor
