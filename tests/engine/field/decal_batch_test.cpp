// Decals laid onto the land: the walk over neighbours and fans against a brute-force count of
// the triangles the decal's box touches, batches of at most 384 vertices, the visit stamp and
// texture changes.
#include "engine/field/resources/decal_batch.h"

#include <gtest/gtest.h>

#include <vector>

#include "render3d/maths/LQuat.h"
#include "tests/engine/field/field_test.h"
#include "tests/engine/field/support/units.h"
#include "tools/writers/cpvm_mesh_builder.h"

namespace vor {
namespace {

using test::kUnit;
using tools::writers::CpvmFile;
using tools::writers::CpvmLand;
using tools::writers::CpvmMeshBuilder;

struct Batch {
    L3DTexture* texture;
    std::vector<L3D_RENDERER_VERTEX> vertices;
};

class DecalBatchTest : public test::MapTest {
protected:
    DecalBatch batch_{[this](L3DTexture* texture, const L3D_RENDERER_VERTEX* v, uint32_t n) {
        batches_.push_back({texture, std::vector<L3D_RENDERER_VERTEX>(v, v + n)});
    }};
    std::vector<Batch> batches_;

    TriangleLayer& land() { return map_->layers[LayerLand]; }

    // Flat land of cells x cells unit squares from (-cells/2, 0, -cells/2).
    void loadGrid(int cells) {
        CpvmMeshBuilder builder;
        const int32_t half = cells / 2 * kUnit;
        builder.addHeightGrid({-half, 0, -half}, cells, cells, kUnit,
                              std::vector<int32_t>((cells + 1) * (cells + 1), 0));
        CpvmFile file;
        builder.build(file, 10 * kUnit);
        load(file);
    }

    // The world-to-decal matrix of a decal of that size at the position, unturned.
    static LMat decalMatrix(const LVec& position, const LVec& size) {
        LMat m;
        LMat::FromScaleRotTrans(m, {1 / size.x, 1 / size.y, 1 / size.z}, {0, 0, 0, 1},
                                {-position.x, -position.y, -position.z});
        return m;
    }

    // Land triangles the decal's box touches, by testing every one.
    uint32_t touchedByBox(const LMat& m) {
        uint32_t touched = 0;
        for (uint32_t i = 0; i < land().count; ++i) {
            const CollTriangle& t = land().slots[i];
            LVec p[3];
            LMat::TransformCoord(t.af, m, p[0]);
            LMat::TransformCoord(t.bf, m, p[1]);
            LMat::TransformCoord(t.cf, m, p[2]);
            bool outside = false;
            for (int axis = 0; axis < 3; ++axis) {
                float v[3];
                for (int k = 0; k < 3; ++k) v[k] = axis == 0 ? p[k].x : axis == 1 ? p[k].y : p[k].z;
                outside = outside || (v[0] > 0.5f && v[1] > 0.5f && v[2] > 0.5f) ||
                          (v[0] < -0.5f && v[1] < -0.5f && v[2] < -0.5f);
            }
            if (!outside) ++touched;
        }
        return touched;
    }

    uint32_t vertexTotal() const {
        uint32_t total = 0;
        for (const Batch& b : batches_) total += static_cast<uint32_t>(b.vertices.size());
        return total;
    }
};

TEST_F(DecalBatchTest, TheWalkLaysEveryTouchedTriangleOnceInBatchesOf384) {
    loadGrid(40);
    struct Case {
        LVec position;
        LVec size;
        size_t batches;
    };
    uint32_t stamp = 1;
    for (const Case& c :
         {Case{{0.3f, 0, 0.2f}, {1, 1, 1}, 1}, Case{{-3, 0, 4}, {7, 2, 5}, 1},
          Case{{19.5f, 0, 19.5f}, {3, 1, 3}, 1}, Case{{0, 0, 0}, {60, 1, 60}, 3200 / 128}}) {
        batches_.clear();
        const LMat m = decalMatrix(c.position, c.size);
        FixedVec3 point;
        CollTriangle* start = map_->mesh.putOnLand(
            {kel::toFixed(c.position.x), 0, kel::toFixed(c.position.z)}, point);
        ASSERT_NE(start, nullptr);
        batch_.project(nullptr, *start, 1.0f, m, {}, stamp++);
        batch_.flush();
        EXPECT_EQ(vertexTotal(), 3 * touchedByBox(m)) << c.size.x;
        EXPECT_EQ(batches_.size(), c.batches) << c.size.x;
        for (const Batch& b : batches_) EXPECT_EQ(b.vertices.size() % 3, 0u);
    }
    EXPECT_EQ(batches_[0].vertices.size(), DecalBatch::kCapacity);
}

// Vertices carry the offset, alpha in the top byte over white and the decal's x and z as
// texture coordinates; a texture change draws the batch before, an empty flush draws nothing.
TEST_F(DecalBatchTest, VerticesAndTextureChanges) {
    loadGrid(2);
    CollTriangle& first = land().slots[0];
    const LMat m = decalMatrix({0, 0, 0}, {4, 4, 4});
    auto* textureA = reinterpret_cast<L3DTexture*>(0x10);
    auto* textureB = reinterpret_cast<L3DTexture*>(0x20);
    batch_.project(textureA, first, 0.5f, m, {0, 0.25f, 0}, 1);
    EXPECT_TRUE(batches_.empty());
    batch_.project(textureA, first, 1.0f, m, {}, 2);
    batch_.project(textureB, first, 1.0f, m, {}, 3);
    ASSERT_EQ(batches_.size(), 1u);
    EXPECT_EQ(batches_[0].texture, textureA);
    EXPECT_EQ(batches_[0].vertices.size(), 2 * 3 * land().count);
    const L3D_RENDERER_VERTEX& v = batches_[0].vertices[0];
    EXPECT_EQ(v.color, 0x80FFFFFFu);
    EXPECT_EQ(v.y, first.af.y + 0.25f);
    EXPECT_EQ(v.x, first.af.x);
    EXPECT_FLOAT_EQ(v.u, first.af.x / 4 + 0.5f);
    EXPECT_FLOAT_EQ(v.v, first.af.z / 4 + 0.5f);
    batch_.flush();
    batch_.flush();
    ASSERT_EQ(batches_.size(), 2u);
    EXPECT_EQ(batches_[1].texture, textureB);
}

// Triangles already stamped with the walk's stamp are not entered again; a start triangle
// outside the box lays nothing and stops the walk there.
TEST_F(DecalBatchTest, TheStampKeepsTrianglesToOneVisit) {
    loadGrid(4);
    for (uint32_t i = 0; i < land().count; ++i) land().slots[i].stamp = 7;
    const LMat m = decalMatrix({0, 0, 0}, {100, 1, 100});
    batch_.project(nullptr, land().slots[0], 1.0f, m, {}, 7);
    batch_.flush();
    EXPECT_EQ(vertexTotal(), 3u);  // the start triangle alone
    batches_.clear();
    batch_.project(nullptr, land().slots[0], 1.0f, decalMatrix({50, 0, 50}, {1, 1, 1}), {}, 8);
    batch_.flush();
    EXPECT_EQ(vertexTotal(), 0u);
    EXPECT_EQ(land().slots[0].stamp, 8u);
    EXPECT_EQ(land().slots[1].stamp, 7u);
}

// Two squares that meet in one corner only: the walk crosses through the vertex fan.
TEST_F(DecalBatchTest, FansCarryTheWalkAcrossACorner) {
    CpvmMeshBuilder builder;
    builder.addQuad(CpvmLand, {-2 * kUnit, 0, -2 * kUnit}, {-2 * kUnit, 0, 0}, {0, 0, 0},
                    {0, 0, -2 * kUnit});
    builder.addQuad(CpvmLand, {0, 0, 0}, {0, 0, 2 * kUnit}, {2 * kUnit, 0, 2 * kUnit},
                    {2 * kUnit, 0, 0});
    CpvmFile file;
    builder.build(file, 10 * kUnit);
    load(file);
    ASSERT_EQ(land().count, 4u);
    batch_.project(nullptr, land().slots[0], 1.0f, decalMatrix({0, 0, 0}, {8, 1, 8}), {}, 1);
    batch_.flush();
    EXPECT_EQ(vertexTotal(), 4u * 3);
}

}  // namespace
}  // namespace vor
