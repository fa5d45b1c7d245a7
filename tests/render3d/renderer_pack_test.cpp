// The shader set read from an "APFC" pack mounted by the framework, through a pack-registry
// provider whose files are framework streams: the pack's offset scrambling under the fields'
// position scrambling of the archive members.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/pack/pack_registry.h"
#include "tests/framework/support/file_fixture.h"
#include "tests/render3d/renderer_fixture.h"
#include "tools/writers/apfc_writer.h"

namespace tessera::test {
namespace {

class RendererPack : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        home_.emplace(dir_.path());
    }
    void TearDown() override {
        RendererTest::TearDown();
        home_.reset();
    }

    std::optional<FrameworkHome> home_;
};

TEST_F(RendererPack, ShaderSetLoadsFromAMountedPack) {
    L3DDevice& device = createWindowed();
    dir_.write("res.dat", tools::writers::buildApfc({{u"readme.txt", "padding first"},
                                                     {u"sys/renderer.csa", builtShaderArchive()}}));
    ASSERT_NO_FATAL_FAILURE(FrameworkHome::mountForRegistry(u"res.dat"));
    mirel::DFile file;
    lfmOpenPackData(lfmRegistPack(""), file, "sys/renderer.csa");
    renderer_ = std::make_unique<L3DRenderer>();
    renderer_->Create(mirel::rcptr<L3DDevice>::NonOwning(&device), {}, file);
    for (const auto& shader : renderer_->vertexShaders) EXPECT_TRUE(shader && shader->shader);
    EXPECT_TRUE(renderer_->pixelShaders[L3DShaderMap3]);
}

}  // namespace
}  // namespace tessera::test
