/*
 * Prepares the engine that the System will switch to next: each call creates and initialises an
 * engine, sets its script directory and records it, deleting any engine recorded earlier. The
 * script natives read dir, and for a basic engine args, from a setup table; args are serialised
 * into a ScriptValueBuffer that the basic engine loads when it starts. Extra native registrars can
 * be added once each and run after the built-in natives.
 */
#include "engine/script_engines/engine_switch.h"

#include <algorithm>
#include <vector>

#include "engine/script/script_native.h"
#include "engine/script/value_buffer.h"
#include "engine/script_engines/basic_engine.h"
#include "engine/script_engines/simple_engine.h"
#include "engine/system/system.h"

void recordNextEngine(System& system, Engine* engine) {
    // A previously prepared engine that was never switched to is deleted here.
    delete system.nextEngine();
    system.setNextEngine(engine);
}

simple::Engine* prepareNextSimpleEngine(System& system, const char16_t* directory) {
    auto* engine = new simple::Engine();
    engine->init(&system);
    engine->setScriptDirectory(directory);
    recordNextEngine(system, engine);
    return engine;
}

basic::Engine* prepareNextBasicEngine(System& system, const char16_t* directory,
                                      ScriptValueBuffer* arguments) {
    auto* engine = new basic::Engine();
    engine->init(&system);
    engine->setScriptDirectory(directory);
    engine->setArgumentBuffer(arguments);
    recordNextEngine(system, engine);
    return engine;
}

namespace {

std::vector<SwitchNativeRegistrar>& addedRegistrars() {
    // Kept as a function-local static so it is built on first use, whenever addSwitchNatives is
    // first called.
    static std::vector<SwitchNativeRegistrar> registrars;
    return registrars;
}

void globalPrepareNextSimpleEngine(HSQUIRRELVM vm, ScriptObject setup) {
    if (Engine* caller = callingEngine(vm))
        prepareNextSimpleEngine(*caller->system(), setup.getString(u"dir"));
}

void globalPrepareNextBasicEngine(HSQUIRRELVM vm, ScriptObject setup) {
    Engine* caller = callingEngine(vm);
    if (!caller) return;
    const ScriptObject arguments = setup.getSlot(u"args");
    ScriptValueBuffer* buffer =
        arguments.isNull() ? nullptr : ScriptValueBuffer::create(vm, arguments);
    prepareNextBasicEngine(*caller->system(), setup.getString(u"dir"), buffer);
}

}  // namespace

void registerSwitchNatives(const ScriptObject& table) {
    table.addFunction(u"globalPrepareNextSimpleEngine", &globalPrepareNextSimpleEngine)
        .addFunction(u"globalPrepareNextBasicEngine", &globalPrepareNextBasicEngine);
    // Added registrars run after the two built-in functions, in the order they were added.
    for (SwitchNativeRegistrar registrar : addedRegistrars()) registrar(table);
}

void addSwitchNatives(SwitchNativeRegistrar registrar) {
    std::vector<SwitchNativeRegistrar>& registrars = addedRegistrars();
    // A registrar that is already listed is ignored, so adding it twice does not register its
    // functions twice.
    if (std::find(registrars.begin(), registrars.end(), registrar) == registrars.end())
        registrars.push_back(registrar);
}
