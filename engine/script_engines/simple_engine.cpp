/*
 * The bootstrap engine. On start it interns its root, binds controllers only for the System
 * controllers that exist, and calls startScript. That call tears down the task, the sound group,
 * the sprite layer and the subresources, then rebuilds them and runs "main".
 */
#include "engine/script_engines/simple_engine.h"

#include "engine/spriterect/sprite_rect_layer.h"

namespace simple {

Engine::Engine() : ScriptedEngine(EngineKind::Simple) {}

Engine::~Engine() {
    releaseTask();
    layer_.reset();
}

void Engine::start() {
    ::Engine::start();
    internScriptRoot();
    createControllers(false);
    startScript();
}

void Engine::draw() {
    if (layer_) layer_->draw();
}

void Engine::startScript() {
    releaseTask();
    unloadSeGroup();
    layer_.reset();
    releaseSubresources();
    setupSubresources();
    layer_ = std::make_unique<SpriteRectLayer>();
    layer_->init(system());
    switchSeGroup(u"seList");
    runMain(&registerNatives);
}

}  // namespace simple
