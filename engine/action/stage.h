#pragma once
// The stage: where the players start, the boxes that hold players and bullets, light, fog and
// the blob shadow, and the stage script that sets them.
#include <cstdint>
#include <memory>

#include "engine/action/player.h"
#include "engine/action/setup/engine_setup.h"
#include "engine/action/shapes/blob_shadow.h"
#include "engine/action/shapes/color.h"
#include "engine/script/script_vm.h"
#include "model3d/object/Da3dObject.h"

namespace kel {

class Engine;

struct Fog {
    bool enabled = false;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    Color color{0.4f, 0.4f, 0.4f, 1.0f};
};

class Stage {
public:
    Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    ~Stage();
    // Every default, the stage model "main" of the directory (mandatory) with its animation
    // "start" current, then the stage script "main" in the stage context.
    void init(Engine& engine, const char16_t* directory);
    // Resumes the stage script and advances the stage model one frame.
    void update();
    const Da3dObject& model() const { return model_; }

    Engine* engine() const { return engine_; }
    const char16_t* directory() const { return directory_; }

    FixedVec3 playerStart[kPlayerSlots];
    int32_t playerStartAngle[kPlayerSlots] = {};
    Box moveBox;
    Box bulletBox;
    float lightDirection[3] = {};
    Color lightColor;
    Color ambientColor;
    Fog fog;
    Shadow shadow;

private:
    void loadModel();

    Engine* engine_ = nullptr;
    const char16_t* directory_ = nullptr;
    std::unique_ptr<ScriptTask> task_;
    Da3dObject model_;
};

}  // namespace kel
