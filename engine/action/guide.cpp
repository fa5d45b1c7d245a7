/*
 * Guide owns a sprite layer and a script task. start rebuilds both, and start and update run the
 * script with the layer set as the engine's active layer by a local ActiveLayer, so the script's
 * sprite natives draw into it; drawLayer draws the result.
 */
#include "engine/action/guide.h"

#include "engine/action/action_engine.h"

namespace kel {

Guide::~Guide() {
    task_.reset();
    layer_.reset();
}

void Guide::start(Engine& engine, int32_t target) {
    task_.reset();
    layer_.reset();
    engine_ = &engine;
    target_ = target;
    layer_ = std::make_unique<SpriteRectLayer>();
    layer_->init(engine.system());
    task_ = std::make_unique<ScriptTask>(*engine.vm(), engine.context(Context::Guide));
    // The layer is set as active before runFile, because the script's first run can already draw.
    const Engine::ActiveLayer active(engine, layer_.get());
    task_->runFile(engine.setup().system, target == kNoSlot ? u"guideSystem" : u"guidePlayer",
                   &engine, this);
}

void Guide::update() {
    if (!task_) return;
    const Engine::ActiveLayer active(*engine_, layer_.get());
    task_->update();
}

void Guide::drawLayer() {
    if (layer_) layer_->draw();
}

}  // namespace kel
