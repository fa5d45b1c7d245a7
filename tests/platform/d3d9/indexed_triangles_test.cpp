// Triangles queued a chunk at a time (each vertex tested against the clip planes and projected
// once, in one go or in pieces on several threads) against the same triangles queued one by
// one through the clipper: colour and depth must match bit for bit. The seeded vertices share
// corners and reach past every clip plane, behind the eye, to a w near 0 and to non-finite
// positions, so that every triangle kind (whole, cut, dropped) is among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <span>
#include <vector>

#include "platform/d3d9/pipeline/tile_workers.h"
#include "platform/d3d9/pipeline/triangle_pipeline.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace tessera::test {
namespace {

constexpr UINT kWidth = 96, kHeight = 64;

class Seeded {
public:
    explicit Seeded(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    // Uniform in [low, high).
    float in(float low, float high) {
        return low + (high - low) * static_cast<float>(next() >> 8) / 16777216.0f;
    }

private:
    std::uint32_t state_;
};

// Clip-space vertices: x and y up to 6 w (past the guard band at 4 w), z from -0.5 w to
// 1.5 w (past near and far), w mostly positive, some behind the eye or near 0, a few
// non-finite. Pretransformed ones are screen positions with rhw, some off the target.
std::vector<ShadedVertex> seededVertices(std::uint32_t seed, std::size_t count,
                                         bool pretransformed) {
    Seeded random(seed);
    std::vector<ShadedVertex> vertices(count);
    for (ShadedVertex& v : vertices) {
        std::memset(&v, 0, sizeof v);
        if (pretransformed) {
            v.position[0] = random.in(-40.0f, kWidth + 40.0f);
            v.position[1] = random.in(-40.0f, kHeight + 40.0f);
            v.position[2] = random.in(0.0f, 1.0f);
            v.position[3] = random.in(0.1f, 2.0f);
        } else {
            const std::uint32_t kind = random.next() % 16;
            const float w = kind == 0   ? random.in(-1.0f, 0.0f)
                            : kind == 1 ? random.in(0.0f, 2e-6f)
                                        : random.in(0.2f, 3.0f);
            v.position[0] = random.in(-6.0f, 6.0f) * w;
            v.position[1] = random.in(-6.0f, 6.0f) * w;
            v.position[2] = random.in(-0.5f, 1.5f) * w;
            v.position[3] = w;
            if (kind == 2) v.position[random.next() % 4] = std::numeric_limits<float>::quiet_NaN();
            if (kind == 3) v.position[0] = std::numeric_limits<float>::infinity();
        }
        for (auto& colour : v.colour)
            for (float& c : colour) c = random.in(0.0f, 1.0f);
        v.fog = random.in(0.0f, 1.0f);
        for (auto& set : v.tex)
            for (float& t : set) t = random.in(-2.0f, 2.0f);
    }
    return vertices;
}

// Triangles over the vertices: strips of neighbours, so that most vertices stand at several
// corners, and some of far-apart ones.
std::vector<std::uint32_t> seededCorners(std::uint32_t seed, std::uint32_t vertexCount,
                                         std::size_t triangles) {
    Seeded random(seed);
    std::vector<std::uint32_t> corners;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (t % 4 == 3) {
            for (int k = 0; k < 3; ++k) corners.push_back(random.next() % vertexCount);
        } else {
            const std::uint32_t first = random.next() % (vertexCount - 2);
            corners.insert(corners.end(), {first, first + 1, first + 2});
        }
    }
    return corners;
}

struct IndexedTrianglesCase {
    const char* name;
    bool pretransformed;
    bool depth;
    DWORD cull;
    std::uint32_t seed;
};

void PrintTo(const IndexedTrianglesCase& c, std::ostream* out) { *out << c.name; }

class IndexedTriangles : public DeviceTest,
                         public ::testing::WithParamInterface<IndexedTrianglesCase> {
protected:
    struct Frame {
        std::vector<std::uint32_t> colour, depth;
    };

    enum class Queued {
        chunked,   // the vertices projected at once, then queued
        pieces,    // the vertices projected in uneven pieces on several threads, then queued
        oneByOne,  // drawTriangle for each
    };

    // Draws the case's triangles into the cleared targets as `queued` says.
    Frame render(const IndexedTrianglesCase& c, const std::vector<ShadedVertex>& vertices,
                 const std::vector<std::uint32_t>& corners, Queued queued) {
        EXPECT_EQ(
            device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0),
            D3D_OK);
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* depth = nullptr;
        device_->GetRenderTarget(0, &target);
        device_->GetDepthStencilSurface(&depth);
        StateStore states;
        states.setDefaults(true);
        states.render[D3DRS_ZENABLE] = c.depth ? D3DZB_TRUE : D3DZB_FALSE;
        states.render[D3DRS_CULLMODE] = c.cull;
        states.render[D3DRS_ALPHABLENDENABLE] = TRUE;
        states.render[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
        states.render[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
        const IDirect3DTexture9* textures[kStageCount] = {};
        const D3DVIEWPORT9 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        TileQueues queues;
        TileWorkers workers(2);
        {
            TrianglePipeline pipeline(states, {target, depth, viewport}, textures, c.pretransformed,
                                      nullptr, {}, queues);
            TrianglePipeline::VertexScratch scratch;
            if (queued == Queued::chunked) {
                pipeline.prepareVertices(vertices.size(), scratch);
                pipeline.projectVertices(vertices, 0, vertices.size(), scratch);
                pipeline.queueIndexed(vertices, corners, scratch);
            } else if (queued == Queued::pieces) {
                constexpr std::size_t kPiece = 37;
                pipeline.prepareVertices(vertices.size(), scratch);
                workers.runAny(static_cast<unsigned>((vertices.size() + kPiece - 1) / kPiece),
                               [&](unsigned piece) {
                                   const std::size_t first = piece * kPiece;
                                   pipeline.projectVertices(
                                       vertices, first, std::min(kPiece, vertices.size() - first),
                                       scratch);
                               });
                pipeline.queueIndexed(vertices, corners, scratch);
            } else {
                for (std::size_t k = 0; k < corners.size(); k += 3)
                    pipeline.drawTriangle(vertices[corners[k]], vertices[corners[k + 1]],
                                          vertices[corners[k + 2]]);
            }
            pipeline.draw(workers);
        }
        Frame frame{readTarget(target), {}};
        const std::uint32_t* z = depth->texels();
        frame.depth.assign(z, z + std::size_t{depth->width()} * depth->height());
        target->Release();
        depth->Release();
        return frame;
    }
};

TEST_P(IndexedTriangles, MatchTrianglesQueuedOneByOne) {
    const IndexedTrianglesCase& c = GetParam();
    createDevice(kWidth, kHeight);
    const std::vector<ShadedVertex> vertices = seededVertices(c.seed, 240, c.pretransformed);
    const std::vector<std::uint32_t> corners = seededCorners(c.seed + 1, 240, 400);
    const Frame single = render(c, vertices, corners, Queued::oneByOne);
    const Frame chunked = render(c, vertices, corners, Queued::chunked);
    const Frame pieces = render(c, vertices, corners, Queued::pieces);
    for (const Frame* frame : {&chunked, &pieces}) {
        std::size_t colours = 0, depths = 0;
        for (std::size_t i = 0; i < frame->colour.size(); ++i)
            colours += frame->colour[i] != single.colour[i];
        for (std::size_t i = 0; i < frame->depth.size(); ++i)
            depths += frame->depth[i] != single.depth[i];
        EXPECT_EQ(colours, 0u) << (frame == &chunked ? "chunked" : "in pieces");
        EXPECT_EQ(depths, 0u) << (frame == &chunked ? "chunked" : "in pieces");
    }
    // The case draws something, and not everything is the background.
    std::size_t drawn = 0;
    for (std::uint32_t p : chunked.colour) drawn += p != 0xFF204060u;
    EXPECT_GT(drawn, chunked.colour.size() / 20);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, IndexedTriangles,
    ::testing::Values(IndexedTrianglesCase{"clipped", false, false, D3DCULL_NONE, 11},
                      IndexedTrianglesCase{"clippedWithDepth", false, true, D3DCULL_NONE, 23},
                      IndexedTrianglesCase{"clippedCulled", false, true, D3DCULL_CCW, 37},
                      IndexedTrianglesCase{"pretransformed", true, false, D3DCULL_NONE, 41},
                      IndexedTrianglesCase{"pretransformedWithDepth", true, true, D3DCULL_CW, 53}),
    [](const ::testing::TestParamInfo<IndexedTrianglesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessera::test
