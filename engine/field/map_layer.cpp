/*
 * Wraps one map geometry layer around a model shared through the engine. load acquires the model,
 * makes the layer's own instance and starts its "start" animation. release drops the instance's
 * handles before handing the model back.
 */
#include "engine/field/map_layer.h"

#include "engine/field/field_engine.h"
#include "render3d/L3DRenderer.h"

namespace vor {

void MapLayer::load(Engine& engine, const char16_t* path, const L3D_SEGROUPLIST& groups) {
    // Releasing first lets a loaded layer be reloaded without keeping its earlier model.
    release(engine);
    entry_ = &engine.acquireModel(path, groups);
    entry_->instantiate(model_);
    // Without an instance the layer still counts as loaded, but it neither animates nor draws.
    if (!model_.instance) return;
    animation_ = model_.instance->CreateAnim("start");
    restart();
}

void MapLayer::release(Engine& engine) {
    if (!entry_) return;
    // The animation and instance handles are dropped before the model is handed back to the
    // engine.
    animation_.Reset();
    model_.instance.Reset();
    model_.data.Reset();
    engine.releaseModel(*entry_);
    entry_ = nullptr;
}

void MapLayer::forward() {
    if (model_.instance) model_.instance->ForwardAnimFrame();
}

void MapLayer::restart() {
    if (model_.instance) model_.instance->SetCurrentAnim(animation_, 1);
}

void MapLayer::stop() {
    if (model_.instance) model_.instance->SetCurrentAnim({}, 1);
}

void MapLayer::draw(L3DRenderer& renderer, const float colour1[4], const float colour2[4],
                    uint32_t drawFlags) {
    if (model_.instance)
        renderer.DrawObjectInstance(l3dPartDraws(*model_.instance), colour1, colour2, drawFlags);
}

}  // namespace vor
