/*
 * Implements what the bootstrap and script-only engines share. setScriptDirectory interns the
 * directory in the engine's VM, internScriptRoot interns it again as the root the scripts' files
 * are found in, and runMain fills a fresh native table and starts the main task on that root. Each
 * update refreshes the controllers before resuming the task, so the script reads the current
 * frame's input. The destructor releases the task, then the controllers, then the sound group. The
 * calling* helpers map a VM back to its engine through the running task's context, with
 * dynamic_cast choosing the kind.
 */
#include "engine/script_engines/scripted_engine.h"

#include "engine/script/script_vm.h"
#include "engine/system/controller_input.h"
#include "model3d/object/Da3dObject.h"
#include "render3d/L3DRenderer.h"

namespace {

// The sound type of the engines' groups.
constexpr uint32_t kSeGroupType = 1;

}  // namespace

ScriptedEngine::~ScriptedEngine() {
    releaseTask();
    releaseControllers();
    unloadSeGroup();
}

void ScriptedEngine::setScriptDirectory(const char16_t* directory) {
    // A null directory is interned as an empty one, so directory_ is never null once this has run.
    directory_ = vm()->internPath(directory ? directory : u"");
}

// Until this runs at start, root_ stays null, which is why musicDirectory and scriptRoot can
// return null.
void ScriptedEngine::internScriptRoot() { root_ = vm()->internPath(directory_ ? directory_ : u""); }

void ScriptedEngine::switchSeGroup(const char16_t* name) {
    // The old group is unloaded first, so an empty name or a failed load leaves no group rather
    // than the previous one.
    unloadSeGroup();
    if (name && name[0])
        seGroup_ = Da3dObject::loadProperties(*system(), name, u"", kSeGroupType, root_);
}

void ScriptedEngine::update() {
    // Empty slots are skipped; refreshing before the task runs means the script sees this frame's
    // input.
    for (const std::unique_ptr<Controller>& controller : controllers_)
        if (controller) controller->refresh();
    if (task_) task_->update();
    Engine::update();
}

void ScriptedEngine::createControllers(bool fillEmpty) {
    // Without fillEmpty, a slot whose System controller is absent keeps whatever controller it
    // already held.
    for (uint32_t slot = 0; slot < kSystemControllers; ++slot) {
        if (system()->controller(slot)) {
            controllers_[slot] = std::make_unique<ControllerInput>(CONTROLLER_RECORD_NONE,
                                                                   system()->controllerSlot(slot));
        } else if (fillEmpty) {
            controllers_[slot] = std::make_unique<ControllerNone>(CONTROLLER_RECORD_NONE);
        }
    }
}

void ScriptedEngine::releaseControllers() {
    for (std::unique_ptr<Controller>& controller : controllers_) controller.reset();
}

void ScriptedEngine::releaseTask() { task_.reset(); }

void ScriptedEngine::unloadSeGroup() {
    if (!seGroup_) return;
    // When there is no sound-effect manager, the group pointer is simply dropped.
    if (mirel::LSeManager* manager = seManager()) manager->UnloadGroup(seGroup_);
    seGroup_ = nullptr;
}

void ScriptedEngine::runMain(void (*registerNatives)(const ScriptObject& table)) {
    const ScriptObject table = ScriptObject::newTableWithDelegate(*vm(), nullptr);
    registerNatives(table);
    task_ = std::make_unique<ScriptTask>(*vm(), table);
    // Assigning task_ above destroys any earlier task before the new one runs "main".
    task_->runFile(root_, u"main", this, this);
}

mirel::LSeManager* ScriptedEngine::seManager() const {
    if (!system() || !system()->renderer()) return nullptr;
    return system()->renderer()->seManager.get();
}

SharedNativeHost* callingSharedNativeHost(HSQUIRRELVM vm) {
    // A cross-cast from Engine: null for engines that do not also derive from SharedNativeHost,
    // and null when no engine is calling.
    return dynamic_cast<SharedNativeHost*>(callingEngine(vm));
}

ScriptedEngine* callingScriptedEngine(HSQUIRRELVM vm) {
    return dynamic_cast<ScriptedEngine*>(callingEngine(vm));
}

Engine* callingEngine(HSQUIRRELVM vm) {
    ScriptTaskContext* context = scriptContext(vm);
    // A null context (a VM with no running task) gives null, and so does an engine object that is
    // not an Engine.
    return context ? dynamic_cast<Engine*>(context->engine) : nullptr;
}
