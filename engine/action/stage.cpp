/*
 * Owns the stage's model and script. init resets every stage field to its default, loads the model
 * with its sound-effect groups, then starts the stage script, which may overwrite those defaults.
 * update steps the script and the model once per call.
 */
#include "engine/action/stage.h"

#include <string>

#include "engine/action/action_engine.h"
#include "engine/action/setup/se_group_list.h"
#include "model3d/L3DObjectInstance.h"

namespace kel {

namespace {

constexpr int32_t kDefaultBox = 5120;
constexpr size_t kStageGroupListUnits = 384;

}  // namespace

// Releases the script task in the body, so it goes before the model and the other members are
// destroyed.
Stage::~Stage() { task_.reset(); }

void Stage::loadModel() {
    char16_t groups[kStageGroupListUnits];
    buildSeGroupList(groups, engine_->setup().se, directory_, nullptr, true, &seGroupFileExists);
    // A null directory gives the bare path "main".
    const std::u16string path = std::u16string(directory_ ? directory_ : u"") + u"main";
    Da3dObject::loadWithSeGroups(groups, *engine_->system(), model_, path.c_str());
    if (!model_.instance) return;
    model_.instance->SetCurrentAnim(model_.instance->CreateAnim("start"), 1);
}

void Stage::init(Engine& engine, const char16_t* directory) {
    // A task left from an earlier init is dropped before the engine and directory change.
    task_.reset();
    model_ = Da3dObject{};
    engine_ = &engine;
    directory_ = directory;
    playerStart[0] = FixedVec3{0, 0, 1024};
    playerStart[1] = FixedVec3{0, 0, -1024};
    playerStartAngle[0] = 3217;
    playerStartAngle[1] = 0;
    moveBox =
        Box{{-kDefaultBox, -kDefaultBox, -kDefaultBox}, {kDefaultBox, kDefaultBox, kDefaultBox}};
    bulletBox = moveBox;
    lightDirection[0] = 0.0f;
    lightDirection[1] = 1.0f;
    lightDirection[2] = 1.0f;
    lightColor = Color{0.6f, 0.6f, 0.6f, 1.0f};
    ambientColor = Color{0.4f, 0.4f, 0.4f, 1.0f};
    fog = Fog{};
    shadow = Shadow{};
    loadModel();
    task_ = std::make_unique<ScriptTask>(*engine.vm(), engine.context(Context::Stage));
    task_->runFile(directory_, u"main", &engine, this);
}

void Stage::update() {
    if (task_) task_->update();
    if (model_.instance) model_.instance->ForwardAnimFrame();
}

}  // namespace kel
