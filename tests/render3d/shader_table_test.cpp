/*
 * Checks the table of shader member names and l3dUseSoftwareVertexProcessing. Names must be
 * distinct over every kind and variant, and map3's pixel shader entry must be correct. The
 * function chooses software vertex processing when the device has no vertex shaders, or fewer
 * constant registers than a kind and variant need.
 */
#include <gtest/gtest.h>

#include <set>

#include "render3d/device/L3DDevice.h"
#include "render3d/passes/shader_table.h"

namespace tessera::test {
namespace {

TEST(ShaderTable, MemberNamesAreDistinctAndFormatted) {
    std::set<std::string> names;
    for (int32_t kind = 0; kind < kL3DShaderKinds; ++kind)
        for (int32_t variant = 0; variant < kL3DShaderVariants; ++variant)
            names.insert(l3dShaderMemberName(kind, variant));
    // All kind and variant pairs together give 55 distinct names.
    EXPECT_EQ(names.size(), 55u);
    EXPECT_TRUE(names.count("texlight_b3"));
    EXPECT_TRUE(names.count("edge_b4"));
    EXPECT_STREQ(kL3DShaderTable[10].pixelShader, "map3_psh");
}

TEST(ShaderTable, SoftwareVertexProcessingWhenRegistersRunShort) {
    const uint32_t vs = L3DDevice::FlagVertexShader;
    const struct {
        uint32_t flags;
        uint32_t maxConst;
        int32_t kind, variant;
        bool software;
    } cases[] = {
        {vs, 20, 1, 4, true},  // highlight with four weights needs 9 + 12 = 21
        {vs, 21, 1, 4, false}, {0, 256, 1, 4, true},  // no vertex shaders at all
        {vs, 5, 9, 0, false},                         // nolight, rigid
        {vs, 4, 9, 0, true},   {vs, 7, 3, 0, false}, {vs, 9, 3, 1, true},
    };
    // A register count equal to the need is enough: kind 9, variant 0 passes with 5 registers and
    // falls back to software with 4, so it needs exactly 5.
    for (const auto& c : cases) {
        EXPECT_EQ(l3dUseSoftwareVertexProcessing(c.flags, c.maxConst, c.kind, c.variant),
                  c.software)
            << "kind " << c.kind << " variant " << c.variant << " max " << c.maxConst;
    }
}

}  // namespace
}  // namespace tessera::test
