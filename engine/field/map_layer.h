#pragma once
// One geometry layer of the field map: the engine's shared model, this layer's own instance of
// it and the animation "start" the layer loops while the map is shown.
#include "foundation/rcptr.h"
#include "model3d/L3DAnimInstance.h"
#include "model3d/object/Da3dObject.h"
#include "render3d/L3DSeGroupList.h"

class L3DRenderer;

namespace vor {

class Engine;
struct ModelEntry;

class MapLayer {
public:
    MapLayer() = default;
    MapLayer(const MapLayer&) = delete;
    MapLayer& operator=(const MapLayer&) = delete;

    // Acquires the engine's model of that path, makes the layer's instance and starts "start"
    // (a model without it is the model layer's fatal report).
    void load(Engine& engine, const char16_t* path, const L3D_SEGROUPLIST& groups);
    // Drops the handles and hands the model back to the engine; nothing for an empty layer.
    void release(Engine& engine);
    bool loaded() const { return entry_ != nullptr; }

    // Advances the animation one frame.
    void forward();
    // "start" current again from its first frame, or no animation current.
    void restart();
    void stop();
    void draw(L3DRenderer& renderer, const float colour1[4], const float colour2[4],
              uint32_t drawFlags);

    L3DObjectInstance* instance() const { return model_.instance.Get(); }
    const mirel::rcptr<L3DAnimInstance>& animation() const { return animation_; }

private:
    ModelEntry* entry_ = nullptr;
    Da3dObject model_;
    mirel::rcptr<L3DAnimInstance> animation_;
};

}  // namespace vor
