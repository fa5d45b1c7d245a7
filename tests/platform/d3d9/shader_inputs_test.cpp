// Vertex-shader input registers read from FVF vertices: each element kind (floats of every
// count, D3DCOLOR, UBYTE4) lands in the register's components with the missing ones reading
// (0, 0, 0, 1), and an element the format lacks reads (0, 0, 0, 1) whole. Five blend weights
// fill the register's four components and no more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "platform/d3d9/resources/vertex_format.h"

namespace tessera::test {
namespace {

using namespace platform::d3d9;
using shader::DeclUsage;

// A vertex's 32-bit words: floats as their bits, colours and bytes as given.
struct Word {
    // The hex words carry a u suffix because an int literal converts equally well to float and to
    // uint32_t, which would make the call ambiguous.
    Word(float f) { std::memcpy(&bits, &f, sizeof bits); }
    Word(std::uint32_t b) : bits(b) {}
    std::uint32_t bits;
};

// One case is an FVF, one vertex's words in that format, the usage and index to look up, and the
// four components the register must read.
struct ShaderInputCase {
    const char* name;
    DWORD fvf;
    std::vector<Word> vertex;
    DeclUsage usage;
    unsigned usageIndex;
    float expected[4];
};

// gtest prints a parameter through PrintTo, so a failure shows the case name rather than the raw
// bytes.
void PrintTo(const ShaderInputCase& c, std::ostream* out) { *out << c.name; }

constexpr DWORD kTex2With3D = D3DFVF_TEX2 | (1u << 18);  // set 1 has three coordinates

// Position, normal, diffuse 0x80FF4020, specular 0x01020304, then (u, v) and (s, t, r).
const std::vector<Word> kFullVertex = {1.0f,        2.0f, 3.0f, 4.0f, 5.0f,  6.0f, 0x80FF4020u,
                                       0x01020304u, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f};
// Position 3, normal 3, two colour words, then 2 + 3 coordinates: 13 words.
constexpr DWORD kFullFvf =
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | kTex2With3D;

class ShaderInputs : public ::testing::TestWithParam<ShaderInputCase> {};

TEST_P(ShaderInputs, ReadTheElementThatCarriesThem) {
    const ShaderInputCase& c = GetParam();
    const FvfLayout layout = describeFvf(c.fvf);
    ASSERT_TRUE(layout.valid);
    // The case's word count must match the layout; kFullVertex's 13 words give a stride of 52
    // bytes.
    ASSERT_EQ(layout.stride, 4 * c.vertex.size());
    // Two vertices, so that each lands in its own column of the rows.
    std::vector<std::uint32_t> bytes;
    // Two copies sit back to back, so vertex 1 starts one stride in.
    for (int copy = 0; copy < 2; ++copy)
        for (const Word& word : c.vertex) bytes.push_back(word.bits);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint8_t* const vertices[2] = {data, data + layout.stride};
    float rows[4][2];
    // NaN compares unequal to everything, so any component the read leaves unwritten fails.
    for (auto& row : rows) row[0] = row[1] = std::numeric_limits<float>::quiet_NaN();
    // Each row pointer takes one component across both vertices, as the check reads rows[k][v].
    readShaderInputs(vertices, 2, locateShaderInput(layout, c.usage, c.usageIndex),
                     {rows[0], rows[1], rows[2], rows[3]});
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(rows[k][v], c.expected[k]) << "vertex " << v << ", component " << k;
}

// Diffuse 0x80FF4020 splits as alpha 0x80, red 0xFF, green 0x40 and blue 0x20, and reads in (r, g,
// b, a) order; specular 0x01020304 reads (2, 3, 4, 1)/255. A LASTBETA flag turns the last weight
// slot into indices. UBYTE4 0x08070605 gives bytes 5, 6, 7, 8, while D3DCOLOR 0xFF0A0B0C gives
// (10, 11, 12)/255 with w at 1. Case names become the test name suffixes.
INSTANTIATE_TEST_SUITE_P(
    Elements, ShaderInputs,
    ::testing::Values(
        ShaderInputCase{"position", kFullFvf, kFullVertex, DeclUsage::Position, 0, {1, 2, 3, 1}},
        ShaderInputCase{"normal", kFullFvf, kFullVertex, DeclUsage::Normal, 0, {4, 5, 6, 1}},
        ShaderInputCase{"diffuse",
                        kFullFvf,
                        kFullVertex,
                        DeclUsage::Color,
                        0,
                        {255 / 255.0f, 64 / 255.0f, 32 / 255.0f, 128 / 255.0f}},
        ShaderInputCase{"specular",
                        kFullFvf,
                        kFullVertex,
                        DeclUsage::Color,
                        1,
                        {2 / 255.0f, 3 / 255.0f, 4 / 255.0f, 1 / 255.0f}},
        ShaderInputCase{
            "twoCoordinates", kFullFvf, kFullVertex, DeclUsage::Texcoord, 0, {7, 8, 0, 1}},
        ShaderInputCase{
            "threeCoordinates", kFullFvf, kFullVertex, DeclUsage::Texcoord, 1, {9, 10, 11, 1}},
        ShaderInputCase{"missingSet", kFullFvf, kFullVertex, DeclUsage::Texcoord, 2, {0, 0, 0, 1}},
        ShaderInputCase{"thirdColour", kFullFvf, kFullVertex, DeclUsage::Color, 2, {0, 0, 0, 1}},
        ShaderInputCase{
            "noWeights", kFullFvf, kFullVertex, DeclUsage::BlendWeight, 0, {0, 0, 0, 1}},
        ShaderInputCase{"screenPosition",
                        D3DFVF_XYZRHW,
                        {1.0f, 2.0f, 0.5f, 0.25f},
                        DeclUsage::Position,
                        0,
                        {1, 2, 0.5f, 0.25f}},
        ShaderInputCase{"fiveWeights",
                        D3DFVF_XYZB5,
                        {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
                        DeclUsage::BlendWeight,
                        0,
                        {0.1f, 0.2f, 0.3f, 0.4f}},
        ShaderInputCase{"weightsBeforeByteIndices",
                        D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4,
                        {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0x08070605u},
                        DeclUsage::BlendWeight,
                        0,
                        {0.1f, 0.2f, 0.3f, 1}},
        ShaderInputCase{"byteIndices",
                        D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4,
                        {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0x08070605u},
                        DeclUsage::BlendIndices,
                        0,
                        {5, 6, 7, 8}},
        ShaderInputCase{"colourIndices",
                        D3DFVF_XYZB2 | D3DFVF_LASTBETA_D3DCOLOR,
                        {1.0f, 2.0f, 3.0f, 0.75f, 0xFF0A0B0Cu},
                        DeclUsage::BlendIndices,
                        0,
                        {10 / 255.0f, 11 / 255.0f, 12 / 255.0f, 1}}),
    [](const ::testing::TestParamInfo<ShaderInputCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessera::test
