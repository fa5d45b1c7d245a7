// Vertex shader outputs as shaded vertices, against each vertex's expected outputs worked out
// here from its inputs: the written colour clamped to [0, 1] (NaN kept for the rasteriser to
// read as 0), fog and a texture-coordinate set as written, and every output the shader leaves
// unwritten at its fixed-function default. Counts that leave a part-filled group of lanes and
// span several batches show that each vertex gets its own lane's values and no vertex past the
// count is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d9/pipeline/shader_vertices.h"
#include "tests/platform/d3d9/shader/shader_builders.h"

namespace tessera::test {
namespace {

using namespace platform::d3d9;

// Position, then texture sets 0 and 1 of four floats each.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_TEX2 | (2u << 16) | (2u << 18);
constexpr int kVertexFloats = 3 + 4 + 4;

constexpr const char* kColourFogAndSetThree = R"(vs_2_0
dcl_position v0
dcl_texcoord0 v1
dcl_texcoord1 v2
mov oPos, v0
mov oD0, v1
mov oFog, v2.y
mov oT3, v2
)";
constexpr const char* kPositionOnly = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";

// Vertex n's floats: a position; set 0, the colour the shader writes, whose components reach
// below 0, above 1 and NaN; set 1 of plain values.
std::vector<float> vertexFloats(std::size_t count) {
    const float odd[] = {-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.25f, 1.0f};
    std::vector<float> floats;
    for (std::size_t n = 0; n < count; ++n) {
        const float f = static_cast<float>(n);
        const float vertex[kVertexFloats] = {f,
                                             f + 0.5f,
                                             0.25f,
                                             odd[n % 6],
                                             odd[(n + 1) % 6],
                                             odd[(n + 2) % 6],
                                             f / 64.0f,
                                             f * 2.0f,
                                             -f,
                                             f + 0.125f,
                                             3.0f};
        floats.insert(floats.end(), vertex, vertex + kVertexFloats);
    }
    return floats;
}

ShadedVertex expectedVertex(const float* in, bool writesMore) {
    ShadedVertex v;
    std::memset(&v, 0, sizeof v);
    const float position[4] = {in[0], in[1], in[2], 1.0f};
    std::copy_n(position, 4, v.position);
    const float unsetColour[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 1}};
    std::copy_n(&unsetColour[0][0], 8, &v.colour[0][0]);
    v.fog = 1.0f;
    for (auto& set : v.tex) {
        const float unset[4] = {0, 0, 0, 1};
        std::copy_n(unset, 4, set);
    }
    if (writesMore) {
        for (int c = 0; c < 4; ++c) v.colour[0][c] = std::clamp(in[3 + c], 0.0f, 1.0f);
        v.fog = in[7 + 1];
        std::copy_n(in + 7, 4, v.tex[3]);
    }
    return v;
}

TEST(ShaderVertices, OutputsBecomeShadedVerticesWithDefaultsForTheRest) {
    const FvfLayout layout = describeFvf(kFvf);
    ASSERT_TRUE(layout.valid);
    ASSERT_EQ(layout.stride, sizeof(float) * kVertexFloats);
    TileWorkers workers(2);
    for (const bool writesMore : {true, false}) {
        const DecodedShader shader = decoded(writesMore ? kColourFogAndSetThree : kPositionOnly);
        for (const std::size_t count : {1u, 3u, 4u, 5u, 64u, 67u, 130u}) {
            SCOPED_TRACE(testing::Message() << (writesMore ? "colour, fog, set 3" : "position")
                                            << ", " << count << " vertices");
            const std::vector<float> floats = vertexFloats(count);
            std::vector<const std::uint8_t*> vertices(count);
            for (std::size_t n = 0; n < count; ++n)
                vertices[n] =
                    reinterpret_cast<const std::uint8_t*>(floats.data() + n * kVertexFloats);
            // One more than asked for, which must stay untouched.
            std::vector<ShadedVertex> out(count + 1);
            std::memset(out.data(), 0xA5, out.size() * sizeof(ShadedVertex));
            ShaderVertexProcessor processor(shader, {}, layout);
            processor.process(vertices.data(), count, out.data(), workers,
                              [](std::size_t, std::size_t) {});
            for (std::size_t n = 0; n < count; ++n) {
                const ShadedVertex expected =
                    expectedVertex(floats.data() + n * kVertexFloats, writesMore);
                EXPECT_EQ(std::memcmp(&out[n], &expected, sizeof expected), 0) << "vertex " << n;
            }
            ShadedVertex untouched;
            std::memset(&untouched, 0xA5, sizeof untouched);
            EXPECT_EQ(std::memcmp(&out[count], &untouched, sizeof untouched), 0);
        }
    }
}

}  // namespace
}  // namespace tessera::test
