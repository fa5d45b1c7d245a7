/*
 * Builds the shader archives and renderer instances that the renderer tests run against.
 * scrambledShader assembles shader text into tokens, copies them into a byte string and applies
 * field scrambling. minimalShaderArchive writes that one vertex shader under every kind and
 * variant member name, plus one pixel shader as "map3_psh", into a DMF archive, with one member
 * optionally left out by name. RendererTest pins the renderer's time source to a fixed value for
 * the whole test. createRenderer writes the archive to sys/renderer.csa in the test directory,
 * opens it and creates the renderer, which TearDown destroys before restoring the time source.
 */
#include "tests/render3d/renderer_fixture.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/DFile.h"
#include "render3d/passes/shader_table.h"
#include "render3d/scene/scene_module.h"
#include "tools/shasm/shader_assembler.h"
#include "tools/writers/dmf_writer.h"
#include "tools/writers/scrambled_fields.h"

namespace tessera::test {

namespace {

std::string scrambledShader(const char* text) {
    const tools::shasm::AssembleResult assembled = tools::shasm::assembleShader(text);
    EXPECT_TRUE(assembled.error.empty()) << assembled.error;
    // The string gets four bytes per token, so a shader of 3 tokens becomes 12 bytes, all filled
    // by the memcpy below.
    std::string bytes(assembled.tokens.size() * 4, '\0');
    std::memcpy(bytes.data(), assembled.tokens.data(), bytes.size());
    tools::writers::scrambleFields(bytes);
    return bytes;
}

}  // namespace

std::string minimalShaderArchive(const std::string& omitted) {
    const std::string vertex = scrambledShader("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    const std::string pixel = scrambledShader("ps_2_0\ndcl v0\nmov oC0, v0\n");
    std::vector<tools::writers::DmfMember> members;
    for (int32_t kind = 0; kind < kL3DShaderKinds; ++kind)
        for (int32_t variant = 0; variant < kL3DShaderVariants; ++variant)
            members.push_back({l3dShaderMemberName(kind, variant), vertex});
    members.push_back({"map3_psh", pixel});
    // Every member whose name equals omitted is removed, so a test can build an archive that lacks
    // exactly that shader.
    std::erase_if(members, [&](const auto& member) { return member.name == omitted; });
    return tools::writers::writeDmf(members);
}

void RendererTest::SetUp() {
    Render3dTest::SetUp();
    savedTime_ = L3DRenderer::timeSource;
    L3DRenderer::timeSource = [] { return kFixedRendererTime; };
    l3dRegisterSceneModule();
}

void RendererTest::TearDown() {
    // The renderer is destroyed first, while the fixed time source and the base fixture's device
    // and directory are still in place.
    renderer_.reset();
    L3DRenderer::timeSource = savedTime_;
    Render3dTest::TearDown();
}

L3DRenderer& RendererTest::createRenderer(L3DDevice& device, const std::string& archive) {
    std::filesystem::create_directories(dir_.file("sys"));
    dir_.write("sys/renderer.csa", archive);
    mirel::DFile file;
    EXPECT_TRUE(file.Open(dir_.file("sys/renderer.csa").c_str(), mirel::DFile::OpenRead));
    renderer_ = std::make_unique<L3DRenderer>();
    // The device handle is non-owning, so the device must outlive renderer_; TearDown resets
    // renderer_ before anything else for that reason.
    renderer_->Create(mirel::rcptr<L3DDevice>::NonOwning(&device), {}, file);
    return *renderer_;
}

}  // namespace tessera::test
