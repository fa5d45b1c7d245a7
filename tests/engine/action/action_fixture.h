#pragma once
// The action engine over the engine fixture's headless System, with its script directories
// copied beside the test program from the compiled fixtures.
#include <memory>
#include <string>

#include "engine/action/action_engine.h"
#include "engine/action/setup/engine_setup.h"
#include "tests/engine/engine_fixture.h"

namespace tessera::test {

class ActionEngineTest : public EngineTest {
protected:
    // Copies fixtures/<path>.cnut to <path>.cnut beside the program.
    void installScript(const std::string& path);
    // Writes a model with one part and one animation of that name beside the program.
    void installModel(const std::string& path, const char* animation);
    // The stage model "<directory>/main.dgo" with its animation "start".
    void installStageModel(const std::string& directory) {
        installModel(directory + "/main.dgo", "start");
    }
    // A 16 x 16 grey texture at the path (".png" appended) with its alpha image ("_a.png"): a
    // disc, opaque in the middle, fading out toward the edge.
    void installShadowTexture(const std::string& path);
    // A setup with the system directory "sys" and the stage "stage".
    static kel::EngineSetup baseSetup();
    // A prepared engine bound to the System, not started; its pacer the scripted one and the
    // offline seed fixed.
    std::unique_ptr<kel::Engine> makeActionEngine(const kel::EngineSetup& setup);
    std::unique_ptr<kel::Engine> startActionEngine(const kel::EngineSetup& setup) {
        std::unique_ptr<kel::Engine> engine = makeActionEngine(setup);
        engine->start();
        return engine;
    }
    bool messaged(const std::u16string& text) const {
        return reported(PEL_REPORT_MESSAGE, u"[] Script Error: " + text);
    }
};

}  // namespace tessera::test
