#pragma once
// The bootstrap or the script-only engine as the native sweep and the native fuzz target call
// it: running the "natives" script, under whose main task's context the calls run.
#include "engine/script_engines/basic_engine.h"
#include "engine/script_engines/engine_switch.h"
#include "engine/script_engines/simple_engine.h"
#include "tests/engine/script/native_sweep.h"
#include "tests/engine/script_engines/script_engines_fixture.h"

namespace tessera::test {

class ScriptNativeHost : public ScriptEnginesTest {
public:
    void SetUp() override {
        ScriptEnginesTest::SetUp();
        installScript("natives");
        startSystem();
        start();
    }
    void TearDown() override {
        engine_.reset();
        ScriptEnginesTest::TearDown();
    }
    void start() {
        engine_.reset();
        ScriptedEngine* engine =
            bootstrap ? static_cast<ScriptedEngine*>(prepareNextSimpleEngine(*system_, u"natives"))
                      : prepareNextBasicEngine(*system_, u"natives", nullptr);
        system_->setNextEngine(nullptr);
        engine_.reset(engine);
        engine_->start();
    }
    std::vector<NativeContext> contexts() const {
        const ScriptTaskContext context = engine_->mainTask()->context();
        std::vector<NativeContext> all = coreContexts(*engine_->vm(), context);
        all.push_back({"natives", delegateOf(engine_->mainTask()->getRootTable()), context});
        return all;
    }
    SweepEngine sweepEngine() {
        return {[this]() -> ScriptVM& { return *engine_->vm(); }, [this] { return contexts(); },
                [this] { frame(); }, [this] { start(); }};
    }
    void frame() { runFrame(*engine_); }

    bool bootstrap = true;  // else the script-only engine

private:
    std::unique_ptr<ScriptedEngine> engine_;
};

// The engine a fuzz input runs on: the bootstrap engine when its first byte's low bit is set
// (or it is empty), else the script-only engine.
inline void chooseScriptEngine(ScriptNativeHost& host, const uint8_t* data, size_t size) {
    host.bootstrap = size == 0 || (data[0] & 1) != 0;
}

}  // namespace tessera::test
