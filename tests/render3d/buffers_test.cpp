/*
 * Tests the vertex, index and shader records that an L3DDevice creates on the fixture's simulated
 * device. It covers how the device counts live buffers and empties held records on ReleaseAll,
 * which usage flags and pool a buffer gets, and how fills are bounded by the buffer size. It also
 * covers how shaders are read, either scrambled from a DMF archive or from files under the pack
 * directory. shaderBytes assembles shader text into token bytes, so tests can write valid,
 * truncated or corrupted shader files. Records are held through rcptr handles, and dropping the
 * last handle removes a record from the device's count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/pack/DMFile.h"
#include "tests/render3d/support/device_fixture.h"
#include "tools/shasm/shader_assembler.h"
#include "tools/writers/dmf_writer.h"
#include "tools/writers/scrambled_fields.h"

namespace tessera::test {
namespace {

using Buffers = Render3dTest;

// Copies the assembler's 32-bit tokens into a string of four bytes per token, the form written to
// the archive and to the files.
std::string shaderBytes(const char* text) {
    const tools::shasm::AssembleResult assembled = tools::shasm::assembleShader(text);
    EXPECT_TRUE(assembled.error.empty()) << assembled.error;
    std::string bytes(assembled.tokens.size() * 4, '\0');
    std::memcpy(bytes.data(), assembled.tokens.data(), bytes.size());
    return bytes;
}

// Minimal shaders: the vertex shader passes the position through and the pixel shader passes its
// input colour to the output.
constexpr const char* kVertexShader = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
constexpr const char* kPixelShader = "ps_2_0\ndcl v0\nmov oC0, v0\n";

TEST_F(Buffers, RecordsLeaveTheDeviceListWithTheirLastHandle) {
    L3DDevice& device = createWindowed();
    mirel::rcptr<L3DVBuffer> vertices = device._CreateVBuffer(560, L3DDevice::DefaultFvf);
    mirel::rcptr<L3DIBuffer> indices = device._CreateIBuffer(60);
    mirel::rcptr<L3DVBuffer> dropped = device._CreateVBuffer(56, L3DDevice::DefaultFvf);
    EXPECT_EQ(device.vertexBufferCount(), 2u);
    EXPECT_EQ(device.indexBufferCount(), 1u);
    // Resetting the only handle drops that record from the device, taking the vertex buffer count
    // from 2 to 1.
    dropped.Reset();
    EXPECT_EQ(device.vertexBufferCount(), 1u);

    // Held across ReleaseAll: no Direct3D buffer and no device any more.
    device.ReleaseAll();
    EXPECT_EQ(vertices->buffer, nullptr);
    EXPECT_EQ(vertices->device, nullptr);
    EXPECT_EQ(indices->buffer, nullptr);
    // ReleaseAll also empties both device lists while handles are still held.
    EXPECT_EQ(device.vertexBufferCount(), 0u);
    EXPECT_EQ(device.indexBufferCount(), 0u);
}

TEST_F(Buffers, UsageFollowsHardwareVertexShaders) {
    // The two versions straddle the 0xFFFE0101 threshold used below. 0xFFFE0200 is above it and
    // expects usage 0x8, while 0xFFFE0000 is below it and expects 0x18, which adds bit 0x10.
    for (DWORD version : {0xFFFE0200u, 0xFFFE0000u}) {
        AdapterProfile profile = softwareAdapterProfile();
        profile.caps.VertexShaderVersion = version;
        L3DDevice& device = createWindowed(profile);
        mirel::rcptr<L3DVBuffer> vertices = device._CreateVBuffer(56, L3DDevice::DefaultFvf);
        mirel::rcptr<L3DIBuffer> indices = device._CreateIBuffer(6);
        const DWORD expected = version >= 0xFFFE0101u ? 0x8u : 0x18u;
        EXPECT_EQ(vertices->buffer->usage(), expected);
        EXPECT_EQ(indices->buffer->usage(), expected);
        EXPECT_EQ(vertices->buffer->pool(), D3DPOOL_MANAGED);
        EXPECT_EQ(vertices->kind, 0u);
        EXPECT_EQ(vertices->fvf, L3DDevice::DefaultFvf);
        // A dynamic buffer (kind 1) is rebuilt in the default pool after a reset.
        vertices->kind = L3DVBuffer::KindDynamic;
        // _Reset rebuilds the buffer with D3DUSAGE_DYNAMIC added to the earlier usage and sets
        // contentsLost to 1.
        vertices->_Reset();
        EXPECT_EQ(vertices->buffer->pool(), D3DPOOL_DEFAULT);
        EXPECT_EQ(vertices->buffer->usage(), expected | D3DUSAGE_DYNAMIC);
        EXPECT_EQ(vertices->contentsLost, 1);
        // The records are dropped before the device, so the next pass builds a fresh device from
        // the next profile.
        vertices.Reset();
        indices.Reset();
        device_.reset();
    }
}

TEST_F(Buffers, FillsCopyAtMostTheBufferSize) {
    L3DDevice& device = createWindowed();
    const std::vector<uint16_t> indices{0, 1, 2, 2, 1, 3, 7, 7};
    // Only 12 of the vector's 16 bytes are copied: six indices, matching the buffer size of 12.
    mirel::rcptr<L3DIBuffer> buffer = device.CreateIBufferWith(indices.data(), 12);
    EXPECT_EQ(buffer->size, 12u);
    EXPECT_EQ(std::memcmp(buffer->buffer->bytes(), indices.data(), 12), 0);
    const std::vector<uint8_t> vertices(100, 0xAB);
    // Only 40 of the 100 bytes are copied; the buffer is 40 bytes, and byte 39, its last, holds
    // the copied value.
    mirel::rcptr<L3DVBuffer> small = device.CreateVBufferWith(vertices.data(), 40, 0x142);
    EXPECT_EQ(small->buffer->size(), 40u);
    EXPECT_EQ(small->buffer->bytes()[39], 0xAB);
    // Two bytes overwrite index 0 only: bytes 0 and 1 become 0xAB, while byte 2, the low byte of
    // index 1, stays 1.
    buffer->SetData(vertices.data(), 2);
    EXPECT_EQ(buffer->buffer->bytes()[1], 0xAB);
    EXPECT_EQ(buffer->buffer->bytes()[2], 1);  // beyond the given length: unchanged
}

TEST_F(Buffers, RendererShadersAreReadScrambledFromTheArchive) {
    L3DDevice& device = createWindowed();
    std::string vertex = shaderBytes(kVertexShader);
    std::string pixel = shaderBytes(kPixelShader);
    // CreateVShader and CreatePShader read archive members in this scrambled form, as the
    // successful creations below show.
    tools::writers::scrambleFields(vertex);
    tools::writers::scrambleFields(pixel);
    std::string truncated = vertex.substr(0, vertex.size() - 4);  // no end token
    // Four members are written: two valid shaders, one missing its last token, and one empty.
    dir_.write("renderer.csa", tools::writers::writeDmf({{"basic.vsh", vertex},
                                                         {"basic.psh", pixel},
                                                         {"broken.vsh", truncated},
                                                         {"empty.psh", ""}}));
    mirel::DMFile archive;
    ASSERT_TRUE(archive.OpenFile(dir_.file("renderer.csa").c_str()));
    mirel::DFile member;
    ASSERT_TRUE(archive.OpenData(member, "basic.vsh"));
    mirel::rcptr<L3DVShader> vs = device.CreateVShader(member);
    ASSERT_TRUE(vs && vs->shader);
    mirel::DFile pixelMember;
    ASSERT_TRUE(archive.OpenData(pixelMember, "basic.psh"));
    mirel::rcptr<L3DPShader> ps = device.CreatePShader(pixelMember);
    ASSERT_TRUE(ps && ps->shader);

    mirel::DFile broken;
    ASSERT_TRUE(archive.OpenData(broken, "broken.vsh"));
    // A malformed archive shader is fatal, and the message names the member's GetPath. An empty
    // pixel shader is fatal too, but its message carries no path.
    expectFatal([&] { device.CreateVShader(broken); },
                "[L3DDevice::CreateVShader] 頂点シェーダを作成できませんでした(" +
                    std::string(broken.GetPath()) + ")");
    mirel::DFile empty;
    ASSERT_TRUE(archive.OpenData(empty, "empty.psh"));
    expectFatal([&] { device.CreatePShader(empty); },
                "[L3DDevice::CreatePShader] ピクセルシェーダを作成できませんでした");

    // Shaders are released with the device; a held record survives empty.
    device.ReleaseAll();
    EXPECT_EQ(vs->shader, nullptr);
    EXPECT_EQ(ps->device, nullptr);
}

TEST_F(Buffers, RefusedPostEffectShadersGiveNull) {
    L3DDevice& device = createWindowed();
    std::filesystem::create_directories(dir_.file("sys/posteffect"));
    dir_.write("sys/posteffect/blur.vsh", shaderBytes(kVertexShader));
    dir_.write("sys/posteffect/blur.psh", shaderBytes(kPixelShader));
    std::string garbage = shaderBytes(kPixelShader);
    // Byte 4 is the first byte of the token after the version token.
    garbage[4] = '\x7F';  // an unknown opcode
    dir_.write("sys/posteffect/bad.psh", garbage);
    // Ten bytes cut the shader in the middle of its third token.
    dir_.write("sys/posteffect/cut.vsh", shaderBytes(kVertexShader).substr(0, 10));
    dir_.write("sys/posteffect/empty.psh", "");
    EXPECT_TRUE(device.CreateVShaderFromPack("sys/posteffect/blur.vsh"));
    EXPECT_TRUE(device.CreatePShaderFromPack("sys/posteffect/blur.psh"));
    EXPECT_FALSE(device.CreatePShaderFromPack("sys/posteffect/bad.psh"));
    EXPECT_FALSE(device.CreateVShaderFromPack("sys/posteffect/cut.vsh"));
    EXPECT_FALSE(device.CreatePShaderFromPack("sys/posteffect/empty.psh"));
    // A missing file throws LExceptGame, unlike a file the device refuses, which gives null.
    EXPECT_THROW(device.CreateVShaderFromPack("sys/posteffect/missing.vsh"), LExceptGame);

    // Each file that gave no shader is named in the log, by its path on disk.
    const std::string folder = dir_.file("sys/posteffect/");
    for (const std::string& line :
         {"[L3DDevice::CreatePShaderFromPack] \"" + folder + "bad.psh\": refused by the device (" +
              std::to_string(shaderBytes(kPixelShader).size()) + " bytes), no shader",
          "[L3DDevice::CreateVShaderFromPack] \"" + folder +
              "cut.vsh\": refused by the device (10 bytes), no shader",
          "[L3DDevice::CreatePShaderFromPack] \"" + folder + "empty.psh\": empty file, no shader"})
        EXPECT_NE(log_.text().find(line), std::string::npos) << "missing: " << line;
    // Files that gave a shader write nothing to the log.
    EXPECT_EQ(log_.text().find("blur."), std::string::npos);

    // A file is read once: a second request shares the first record, while a file that failed
    // is read again.
    EXPECT_EQ(device.CreatePShaderFromPack("sys/posteffect/blur.psh").Get(),
              device.CreatePShaderFromPack("sys/posteffect/blur.psh").Get());
    // bad.psh now holds a valid shader, so the fresh read succeeds.
    dir_.write("sys/posteffect/bad.psh", shaderBytes(kPixelShader));
    EXPECT_TRUE(device.CreatePShaderFromPack("sys/posteffect/bad.psh"));
}

}  // namespace
}  // namespace tessera::test
