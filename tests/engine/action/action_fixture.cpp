#include "tests/engine/action/action_fixture.h"

#include <cstdlib>

#include "tests/model3d/model_builders.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/model_file_writer.h"

namespace tessera::test {

void ActionEngineTest::installScript(const std::string& path) {
    const char* fixtures = std::getenv("ENGINE_ACTION_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string file = path + ".cnut";
    writeBesideExecutable(file, readFileBytes(std::string(fixtures) + "/" + file));
}

void ActionEngineTest::installModel(const std::string& path, const char* animation) {
    writeBesideExecutable(path, tools::writers::writeModelFile(animatedModel(animation)));
}

kel::EngineSetup ActionEngineTest::baseSetup() {
    kel::EngineSetup setup;
    setup.system = u"sys";
    setup.stage = u"stage";
    return setup;
}

std::unique_ptr<kel::Engine> ActionEngineTest::makeActionEngine(const kel::EngineSetup& setup) {
    auto engine = std::make_unique<kel::Engine>();
    engine->prepare(*system_, setup);
    engine->setPacer(&pacer_);
    engine->setOfflineSeed(1234);
    return engine;
}

}  // namespace tessera::test
