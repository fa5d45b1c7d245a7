#pragma once
// The action engine as the native sweep and the native fuzz target call it: a running match of
// two players, one of them driven by a brain, with the stage, the guides and the system script,
// whose tasks' contexts the calls run under.
#include "engine/action/camera.h"
#include "engine/action/controller_brain.h"
#include "engine/action/guide.h"
#include "engine/action/player.h"
#include "tests/engine/action/action_fixture.h"
#include "tests/engine/script/native_sweep.h"
#include "tests/model3d/model_builders.h"
#include "tools/writers/model_file_writer.h"

namespace tessera::test {

class ActionNativeHost : public ActionEngineTest {
public:
    void SetUp() override {
        ActionEngineTest::SetUp();
        installScript("sys/main");
        installStageModel("stage");
        installScript("p/natives/main");
        installScript("p/gunner/main");
        installScript("brain/reporter/main");
        writeBesideExecutable("p/natives/body.dgo", tools::writers::writeModelFile(sphereModel(
                                                        3, 0.5f, {"default", "walk"}, 6)));
        writeBesideExecutable("p/gunner/shot.dgo",
                              tools::writers::writeModelFile(sphereModel(4, 0.5f, {"normal"}, 6)));
        startSystem();
        start();
    }
    void TearDown() override {
        engine_.reset();
        ActionEngineTest::TearDown();
    }
    void start() {
        engine_.reset();
        kel::EngineSetup setup = baseSetup();
        setup.players[0] = u"p/natives";
        setup.controllers[0].brain = u"brain/reporter";
        setup.players[1] = u"p/gunner";
        engine_ = startActionEngine(setup);
    }
    // The context of a task, or one of the engine with the owner when there is no task.
    ScriptTaskContext contextOf(ScriptTask* task, void* owner) const {
        if (task) return task->context();
        ScriptTaskContext context;
        context.engine = engine_.get();
        context.owner = owner;
        return context;
    }
    std::vector<NativeContext> contexts() const {
        using kel::Context;
        kel::Engine& e = *engine_;
        const ScriptTaskContext system = contextOf(e.systemTask(), nullptr);
        auto* brain = dynamic_cast<kel::ControllerBrain*>(e.player(0)->controller());
        auto* camera = dynamic_cast<kel::CameraPlayer*>(e.camera(0));
        kel::Guide* guide = e.generalGuide();
        std::vector<NativeContext> all = coreContexts(*e.vm(), system);
        all.push_back({"common", e.context(Context::Common), system});
        all.push_back({"camera", e.context(Context::Camera),
                       contextOf(camera ? camera->task() : nullptr, camera)});
        all.push_back(
            {"ctrl", e.context(Context::Ctrl), contextOf(brain ? brain->task() : nullptr, brain)});
        all.push_back({"global", e.context(Context::Global), system});
        all.push_back({"guide", e.context(Context::Guide),
                       contextOf(guide ? guide->task() : nullptr, guide)});
        all.push_back(
            {"player", e.context(Context::Player), contextOf(e.player(0)->task(), nullptr)});
        all.push_back({"stage", e.context(Context::Stage), contextOf(nullptr, e.stage())});
        return all;
    }
    SweepEngine sweepEngine() {
        return {[this]() -> ScriptVM& { return *engine_->vm(); }, [this] { return contexts(); },
                [this] { frame(); }, [this] { start(); }};
    }
    void frame() { runFrame(*engine_); }

    std::unique_ptr<kel::Engine> engine_;
};

}  // namespace tessera::test
