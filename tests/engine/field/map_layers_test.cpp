// The map's models: geometry layers up to the first missing file, the post effects' water
// before the plain water layer, the layers' animations through hiding and showing, and the
// back-colour clear.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/field/map.h"
#include "model3d/L3DPartInstance.h"
#include "platform/d3d9/api/device.h"
#include "tests/engine/field/field_fixture.h"
#include "tests/model3d/model_builders.h"
#include "tools/writers/model_file_writer.h"

namespace tessera::test {
namespace {

using tools::writers::ModelKey;
using tools::writers::writeModelFile;

class MapLayersTest : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        startField("trace");
    }
    // Writes an animated model with "start" into the room map's directory.
    void writeModel(const std::string& name) {
        writeBesideExecutable("trace/map/room/" + name + ".dgo",
                              writeModelFile(animatedModel("start")));
    }
    std::unique_ptr<vor::Map> makeMap() {
        auto map = std::make_unique<vor::Map>(*engine_, u"trace/map/room/", u"room");
        map->setup();
        return map;
    }
};

TEST_F(MapLayersTest, LayersLoadUntilTheFirstMissingFile) {
    writeModel("room_layer0");
    writeModel("room_layer2");
    std::unique_ptr<vor::Map> map = makeMap();
    EXPECT_EQ(map->layerCount(), 2u);
    EXPECT_NE(map->layer(1).instance(), nullptr);
    EXPECT_FALSE(map->layer(3).loaded());
    EXPECT_FALSE(map->waterLayer().loaded());
    EXPECT_FALSE(map->hasWaterSurface());
}

TEST_F(MapLayersTest, ThePostEffectWaterComesBeforeTheWaterLayer) {
    struct Case {
        bool surfaceFile;
        bool surface;
        bool layer;
    };
    writeModel("room_waterC");
    for (const Case& c : {Case{true, true, false}, Case{false, false, true}}) {
        const std::string surface = "room_water";
        if (c.surfaceFile)
            writeModel(surface);
        else
            std::filesystem::remove(executableFolder() + "/trace/map/room/" + surface + ".dgo");
        std::unique_ptr<vor::Map> map = makeMap();
        EXPECT_EQ(map->hasWaterSurface(), c.surface) << c.surfaceFile;
        EXPECT_EQ(map->waterLayer().loaded(), c.layer) << c.surfaceFile;
    }
}

TEST_F(MapLayersTest, AMissingLayerZeroStopsTheGame) {
    std::filesystem::remove(executableFolder() + "/trace/map/room/room.dgo");
    EXPECT_ANY_THROW(makeMap());
}

// Layer 0 moves its part 1 unit along x a frame. Hidden, the layers stand still; shown again,
// they start over from the first frame.
TEST_F(MapLayersTest, HidingTwiceAndShowingOnceRestartsTheAnimations) {
    tools::writers::ModelFile model = animatedModel("start");
    ModelKey last;
    last.frame = 10;
    last.translation = {10, 0, 0};
    model.anims[0].motions[0].keys = {ModelKey{}, last};
    writeBesideExecutable("trace/map/room/room.dgo", writeModelFile(model));
    std::unique_ptr<vor::Map> map = makeMap();
    const auto x = [&] {
        return map->layer(0).instance()->parts._GetFirstRef()->root.world.m[3][0];
    };
    map->update();
    const float firstFrame = x();
    for (int i = 0; i < 4; ++i) map->update();
    const float fifthFrame = x();
    EXPECT_GT(fifthFrame, firstFrame);
    map->setShow(false);
    map->setShow(false);
    map->update();
    EXPECT_EQ(x(), fifthFrame);
    map->setShow(true);
    map->update();
    EXPECT_EQ(x(), firstFrame);
}

// Channels at or beyond 0 and 1 saturate; the alpha of a back colour is 0.
TEST_F(MapLayersTest, TheBackColourClearsTheTargetOnlyWhileSet) {
    std::unique_ptr<vor::Map> map = makeMap();
    platform::d3d9::IDirect3DDevice9* device = system_->device().device();
    ASSERT_NE(device, nullptr);
    const auto clearedTo = [&] {
        device->Clear(0, nullptr, platform::d3d9::D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
        map->clearBack();
        system_->device().Present();
        return presented_.argb.at(0) & 0xFFFFFF;
    };
    EXPECT_EQ(clearedTo(), 0x102030u);
    map->flags |= vor::Map::kClearBack;
    const float colour[4] = {2.0f, 0.5f, -1.0f, 0.0f};
    std::copy(std::begin(colour), std::end(colour), map->backColor);
    EXPECT_EQ(clearedTo(), 0xFF8000u);
}

}  // namespace
}  // namespace tessera::test
