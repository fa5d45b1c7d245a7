/*
 * Starts a basic engine: loads the argument buffer carried over from the previous engine into
 * arguments_ on this engine's VM, then drops it, rebuilds its task, controllers, sound-effect
 * group and subresources, and finally runs main.
 */
#include "engine/script_engines/basic_engine.h"

#include "engine/script/script_vm.h"

namespace basic {

Engine::Engine() : ScriptedEngine(EngineKind::Basic) {}
Engine::~Engine() = default;

void Engine::start() {
    ::Engine::start();
    internScriptRoot();
    if (buffer_) {
        arguments_ = ScriptValueBuffer::load(buffer_.get(), *vm());
        buffer_.reset();
    }
    releaseTask();
    releaseControllers();
    unloadSeGroup();
    releaseSubresources();
    setupSubresources();
    switchSeGroup(u"seList");
    createControllers(true);
    runMain(&registerNatives);
}

}  // namespace basic
