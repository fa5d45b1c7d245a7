#pragma once
// A guide: a script in the engine's guide context that draws the 2D overlay into its own sprite
// layer, either for the whole screen (the general guide) or for one draw target.
#include <cstdint>
#include <memory>

#include "engine/script/script_vm.h"
#include "engine/spriterect/sprite_rect_layer.h"

namespace kel {

class Engine;

class Guide {
public:
    // The task goes before the layer its script drew on.
    ~Guide();
    // Releases the task and layer, makes a new layer and runs "guideSystem" (target 2) or
    // "guidePlayer" (a slot) of the system directory.
    void start(Engine& engine, int32_t target);
    void update();
    void drawLayer();

    int32_t target() const { return target_; }
    SpriteRectLayer* layer() const { return layer_.get(); }
    ScriptTask* task() const { return task_.get(); }

private:
    Engine* engine_ = nullptr;
    int32_t target_ = 2;
    std::unique_ptr<SpriteRectLayer> layer_;
    std::unique_ptr<ScriptTask> task_;
};

}  // namespace kel
