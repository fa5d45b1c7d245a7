// "globalPrepareNextKelEngine": the next engine an action engine built from a setup table,
// handed to the script engines' switch natives so that every context with switches has it.
#include "engine/action/action_engine.h"
#include "engine/action/setup/engine_setup.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/engine_switch.h"
#include "engine/script_engines/scripted_engine.h"

namespace kel {

namespace {

void globalPrepareNextKelEngine(HSQUIRRELVM vm, ScriptObject table) {
    ::Engine* caller = callingEngine(vm);
    if (!caller) return;
    auto* engine = new Engine();
    engine->prepare(*caller->system(), readEngineSetup(table));
    recordNextEngine(*caller->system(), engine);
}

void registerSwitch(const ScriptObject& table) {
    table.addFunction(u"globalPrepareNextKelEngine", &globalPrepareNextKelEngine);
}

}  // namespace

void registerEngineModule() { addSwitchNatives(&registerSwitch); }

}  // namespace kel
