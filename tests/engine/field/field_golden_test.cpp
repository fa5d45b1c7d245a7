// A frame of the field engine on a 640 x 480 window, reduced 4:1 and compared with a golden
// that was looked at: a yard cleared to its back colour, two map decals and two posts with
// their shadows, one post standing and one hovering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/d3d9/api/device.h"
#include "tests/engine/field/field_fixture.h"
#include "tests/engine/field/support/scenario.h"
#include "tests/model3d/model_builders.h"
#include "tests/support/golden_image.h"
#include "tools/writers/cpvm_writer.h"
#include "tools/writers/model_file_writer.h"
#include "tools/writers/png_writer.h"

namespace tessera::test {
namespace {

using namespace tools::writers;

class FieldGoldenTest : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        config_.video.mode.width = 640;
        config_.video.mode.height = 480;
        startSystem();
        installField("golden");
        writeBesideExecutable("golden/map/yard/yard.cpvm",
                              writeCpvm(vor::test::Scenario().floor(-8, -8, 8, 8).file()));
        writeBesideExecutable("golden/object/props/body.dgo", writeModelFile(postModel()));
        writeDisc("golden/sys/spot", 0xFFE08020u, 1.0f);
        writeDisc("golden/sys/shadow", 0xFF000000u, 0.7f);
    }

    // A decal texture of one colour whose alpha falls from `centre` in the middle to nothing
    // at the rim (alpha from the "_a" image, as the renderer reads it).
    void writeDisc(const std::string& path, uint32_t colour, float centre) {
        constexpr int kSide = 32;
        std::vector<uint32_t> alpha;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float dx = (x + 0.5f) / kSide - 0.5f, dy = (y + 0.5f) / kSide - 0.5f;
                const float fade =
                    centre * std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f, 0.0f, 1.0f);
                alpha.push_back(0xFF000000u | 0x010101u * static_cast<uint32_t>(fade * 255.0f));
            }
        const std::string base = executableFolder() + "/" + path;
        ASSERT_TRUE(
            writePng(base + ".png", kSide, kSide, std::vector<uint32_t>(kSide * kSide, colour)));
        ASSERT_TRUE(writePng(base + "_a.png", kSide, kSide, alpha));
    }

    // A post: a body sphere of radius 0.5 standing on the ground, drawn as an upright
    // triangle 1.5 high facing the camera.
    static ModelFile postModel() {
        ModelFile post = animatedModel("default");
        const std::vector<ModelVec3> corners{{-0.3f, 0, 0}, {0, 1.5f, 0}, {0.3f, 0, 0}};
        post.parts[0].meshes[0].positions = corners;
        post.parts[0].meshes[0].normals = {{0, 0, -1}};
        for (size_t i = 0; i < corners.size(); ++i) {
            post.parts[0].runtimes[0].vertices[i].position = corners[i];
            post.parts[0].runtimes[0].vertices[i].normal = {0, 0, -1};
        }
        ModelCollGroup group;
        group.spheres = {ModelSphere{1, 0, {0, 0.5f, 0}, 0.5f}};
        post.collGroups = {group};
        return post;
    }

    // One frame drawn as the frame loop draws it, and presented.
    void drawFrame() {
        platform::d3d9::IDirect3DDevice9* device = system_->device().device();
        device->Clear(0, nullptr,
                      platform::d3d9::D3DCLEAR_TARGET | platform::d3d9::D3DCLEAR_ZBUFFER,
                      0xFF000000u, 1.0f, 0);
        system_->device().SetViewportFull();
        device->BeginScene();
        engine_->draw();
        device->EndScene();
        system_->device().Present();
    }
};

TEST_F(FieldGoldenTest, DecalsAndShadowsOnTheYard) {
    engine_ = makeField(u"golden");
    engine_->start();
    for (int i = 0; i < 3; ++i) engine_->update();
    drawFrame();
    ASSERT_EQ(presented_.width, 640u);
    ASSERT_EQ(presented_.height, 480u);
    EXPECT_TRUE(matchesGolden(boxScale4(presented_), "engine/field", "decals_and_shadows"));
}

}  // namespace
}  // namespace tessera::test
