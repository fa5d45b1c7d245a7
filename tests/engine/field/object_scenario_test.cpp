// A scripted scenario through the engine: in a generated room a walker goes north up a ramp
// until the north wall stops it.
#include <gtest/gtest.h>

#include "engine/field/object_manager.h"
#include "tests/engine/field/field_fixture.h"
#include "tests/engine/field/support/scenario.h"
#include "tests/model3d/model_builders.h"
#include "tools/writers/cpvm_writer.h"
#include "tools/writers/model_file_writer.h"

namespace tessera::test {
namespace {

using namespace tools::writers;

constexpr int32_t u = 1024;

// One animation "default" and a body sphere of radius 0.5 centred 0.5 up: the body stands
// on the ground from 0 to 1.
ModelFile bodyModel() {
    ModelFile body = animatedModel("default");
    ModelCollGroup group;
    group.spheres = {ModelSphere{1, 0, {0, 0.5f, 0}, 0.5f}};
    body.collGroups = {group};
    return body;
}

class FieldScenarioTest : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        startSystem();
        installField("scenario");
        // Floor at 0 south of z 0, a ramp up 1 unit to z 4, floor at 1 north of it, walls
        // around.
        const CpvmFile room = vor::test::Scenario()
                                  .floor(-8, -8, 8, 0)
                                  .ramp(-8, 8, 0, 4, 0, 1)
                                  .floor(-8, 4, 8, 8, 1)
                                  .walls(-8, -8, 8, 8, -1, 4)
                                  .file();
        writeBesideExecutable("scenario/map/room/room.cpvm", writeCpvm(room));
        writeBesideExecutable("scenario/object/props/body.dgo", writeModelFile(bodyModel()));
        engine_ = makeField(u"scenario");
        engine_->start();
    }

    vor::Object& object(const char16_t* name) {
        for (const auto& o : engine_->world()->objects->list(vor::Object::Active))
            if (std::u16string(o->name()) == name) return *o;
        throw std::runtime_error("no such object");
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine_->update();
    }
};

TEST_F(FieldScenarioTest, AWalkerClimbsTheRampUntilTheNorthWallStopsIt) {
    vor::Object& walker = object(u"walker");
    EXPECT_EQ(walker.body.radius, 0);
    frames(20);
    EXPECT_EQ(walker.body.radius, u / 2);
    EXPECT_EQ(walker.position().y, 0);
    EXPECT_GT(walker.position().z, -6 * u);
    frames(50);
    EXPECT_EQ(walker.position().y, u);
    EXPECT_EQ(walker.position().z, 8 * u - u / 2);
    EXPECT_NE(walker.resultFlags & vor::Object::kResultStopped, 0u);
    EXPECT_NE(walker.landTriangle, nullptr);
}

}  // namespace
}  // namespace tessera::test
