/*
 * Exercises the small render3d helpers on the Render3dTest fixture. It checks LMat products under
 * every aliasing of output and inputs, transpose, inverse and Z rotation in the row-vector
 * convention; L3DRandom against published sequences; PodBuffer::clear; the LResManager name table;
 * and the device draw wrappers, whose Direct3D calls are recorded and compared. The matrix tests
 * rely on a translation sitting in row 3 and on vectors multiplying from the left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render3d/device/LResManager.h"
#include "render3d/device/PodBuffer.h"
#include "render3d/maths/L3DRandom.h"
#include "render3d/maths/LMat.h"
#include "tests/render3d/support/device_fixture.h"

namespace tessera::test {
namespace {

using Helpers = Render3dTest;

// Cells run 0.5, 1.0, … 8.0 in row-major order, so row 0 is (0.5, 1, 1.5, 2), which the worked
// product below uses.
LMat sample() {
    LMat m{};
    float value = 1.0f;
    for (auto& row : m.m)
        for (float& cell : row) cell = value++ * 0.5f;
    return m;
}

// Compares all 16 cells with float tolerance, naming the matrix and the cell on a failure.
void expectMatrix(const LMat& actual, const LMat& expected, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(actual.m[r][c], expected.m[r][c]) << what << " " << r << c;
}

TEST_F(Helpers, MatrixOperations) {
    const LMat a = sample();
    LMat b;
    LMat::Scaling(b, 2.0f, 3.0f, 4.0f);
    // With row vectors, m[3][0] is the x translation, which is why row 0 of the product picks up 2
    // × 5.
    b.m[3][0] = 5.0f;  // a translation
    LMat separate;
    LMat::Multiply(a, b, separate);
    LMat inPlace = a;
    // The output is the first operand itself. The result must still equal the separate product, so
    // Multiply must not overwrite a row of a before it has finished reading it.
    LMat::Multiply(inPlace, b, inPlace);
    expectMatrix(inPlace, separate, "out = a");
    LMat right = b;
    LMat::Multiply(a, right, right);
    expectMatrix(right, separate, "out = b");
    LMat viaMember = a;
    LMat::MultiplyInPlace(viaMember, b);
    expectMatrix(viaMember, separate, "MultiplyInPlace");
    expectMatrix(a * b, separate, "operator*");
    // Row 0 of a times b: (0.5*2 + 2*5, 1*3, 1.5*4, 2).
    EXPECT_FLOAT_EQ(separate.m[0][0], 11.0f);
    EXPECT_FLOAT_EQ(separate.m[0][1], 3.0f);
    EXPECT_FLOAT_EQ(separate.m[0][2], 6.0f);

    LMat transposed;
    // Unlike Multiply, Transpose takes the output first and the input second.
    LMat::Transpose(transposed, a);
    EXPECT_FLOAT_EQ(transposed.m[0][3], a.m[3][0]);

    LMat inverse;
    LMat::Inverse(b, inverse);
    expectMatrix(b * inverse, LMat::Identity(), "b x inverse");
    // An all-zero matrix has no inverse; the expected result for it is the identity.
    const LMat zeros{};
    LMat::Inverse(zeros, inverse);
    expectMatrix(inverse, LMat::Identity(), "inverse of zeros");
}

// In the row convention, sin(angle) sits at [0][1], so a row vector along x is turned towards +y,
// and z passes through unchanged.
TEST_F(Helpers, RotationZTurnsRowVectorsFromXTowardsY) {
    const float angle = 0.5f;
    LMat rotation;
    LMat::RotationZ(rotation, angle);
    LMat expected = LMat::Identity();
    expected.m[0][0] = expected.m[1][1] = std::cos(angle);
    expected.m[0][1] = std::sin(angle);
    expected.m[1][0] = -std::sin(angle);
    expectMatrix(rotation, expected, "rows");

    // 1.5707964 is the float nearest π/2, so x comes out near zero rather than exactly zero, hence
    // EXPECT_NEAR.
    LMat::RotationZ(rotation, 1.5707964f);  // a quarter turn
    LVec turned;
    LMat::TransformCoord({1.0f, 0.0f, 0.0f}, rotation, turned);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(turned.y, 1.0f);
    LMat::TransformCoord({0.0f, 1.0f, 2.0f}, rotation, turned);
    EXPECT_FLOAT_EQ(turned.x, -1.0f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(turned.z, 2.0f);
}

TEST_F(Helpers, RandomGivesPublishedXorshift128AndMersenneTwisterValues) {
    // The first outputs of xorshift128 from Marsaglia's example state, as his paper lists them.
    L3DRandom published{123456789u, 362436069u, 521288629u, 88675123u};
    for (uint32_t expected : {3701687786u, 458299110u, 2500872618u, 3633119408u, 516391518u})
        EXPECT_EQ(published.Next(), expected);

    // Seed 0: the Mersenne Twister initialisation's words after the seed (as MT19937 libraries
    // publish them for seed 0), then 32 steps dropped.
    L3DRandom expected{1u, 1812433255u, 1900727105u, 1208447044u};
    for (int i = 0; i < 32; ++i) expected.Next();
    L3DRandom random;
    L3DRandom::Seed(0, random);
    EXPECT_EQ(random.x, expected.x);
    EXPECT_EQ(random.y, expected.y);
    EXPECT_EQ(random.z, expected.z);
    EXPECT_EQ(random.w, expected.w);
    L3DRandom other;
    // A different seed must give a different last state word.
    L3DRandom::Seed(4357, other);
    EXPECT_NE(other.w, random.w);
}

// Before clear there are two references to the array: the buffer's and the copy in other. After
// clear, other must be the sole owner (use count 1) and count must be zero.
TEST_F(Helpers, PodBufferClearDropsTheArray) {
    PodBuffer<uint16_t> buffer;
    buffer.count = 3;
    buffer.data.Allocate(3);
    mirel::rcptr<uint16_t> other = buffer.data;
    buffer.clear();
    EXPECT_EQ(buffer.count, 0u);
    EXPECT_FALSE(buffer.data);
    EXPECT_EQ(other.UseCount(), 1);
}

// Names are lowered on entry and looked up without regard to case. Adding a name again in any case
// is fatal, as is an empty name at add or find. GetNnid is fatal for an absent name, while
// FindNnid returns null for one, as "tac" shows.
TEST_F(Helpers, ResourceNames) {
    LResManager names;
    L3D_RENDERER_NNID* system = names.AddNnid("System");
    EXPECT_STREQ(system->name, "system");
    EXPECT_EQ(names.FindNnid("SYSTEM"), system);
    EXPECT_EQ(names.GetNnid("system"), system);
    expectFatal([&] { names.AddNnid("SyStEm"); },
                "[LResManager::AddNnid] すでに名前 \"SyStEm\" は登録されている");
    expectFatal([&] { names.AddNnid(""); }, "[LResManager::AddNnid] 無名は無効");
    expectFatal([&] { names.FindNnid(""); },
                "[L3DRenderer::_CalcHash] 無名リソースに対してハッシュの計算が指示された");
    expectFatal([&] { names.GetNnid("absent"); },
                "[LResManager::GetNnid] 名前 \"absent\" は登録されていません");

    // A 300-byte name keeps its first 263 bytes and is found by the whole name.
    const std::string longName(300, 'N');
    L3D_RENDERER_NNID* longRecord = names.AddNnid(longName.c_str());
    EXPECT_EQ(longRecord->length, 263u);
    EXPECT_EQ(names.FindNnid(longName.c_str()), longRecord);

    // Anagrams share a bucket, and each is found by its own name.
    L3D_RENDERER_NNID* cat = names.AddNnid("cat");
    L3D_RENDERER_NNID* act = names.AddNnid("act");
    // Equal hashes share a chain. The record added later (act) becomes the bucket head, with next
    // pointing to the older record and previous linking back.
    EXPECT_EQ(cat->hash, act->hash);
    EXPECT_EQ(names.bucket(cat->hash), act);
    EXPECT_EQ(act->next, cat);
    EXPECT_EQ(cat->previous, act);
    EXPECT_EQ(names.FindNnid("cat"), cat);
    EXPECT_EQ(names.FindNnid("act"), act);
    EXPECT_EQ(names.FindNnid("tac"), nullptr);

    // Double-byte characters are compared exactly: "\x82\x60" (full-width A) is not lowered.
    L3D_RENDERER_NNID* wide = names.AddNnid("\x82\x60X");
    EXPECT_STREQ(wide->name, "\x82\x60x");

    // Records never move, however many are added.
    std::vector<L3D_RENDERER_NNID*> records;
    for (int i = 0; i < 40; ++i)
        records.push_back(names.AddNnid(("name" + std::to_string(i)).c_str()));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(names.FindNnid(("NAME" + std::to_string(i)).c_str()), records[i]) << i;
    EXPECT_EQ(names.FindNnid("system"), system);
    // The count is 45: system, the long name, cat, act, the double-byte name and the 40 numbered
    // ones.
    EXPECT_EQ(names.nnidCount(), 45u);
}

// Direct3D clears stream 0 and the index binding after a user-pointer draw. After DrawIndexedUP,
// the wrappers must therefore send the same buffers again rather than skip them as already bound.
TEST_F(Helpers, DrawWrappersForgetTheBindingsDirect3DDrops) {
    L3DDevice& device = createWindowed();
    // Room for four vertices of 56 bytes each, the 14 floats of each row of quad below.
    mirel::rcptr<L3DVBuffer> vertices = device._CreateVBuffer(56 * 4, L3DDevice::DefaultFvf);
    mirel::rcptr<L3DIBuffer> indices = device._CreateIBuffer(12);
    recorder().setEnabled(true);
    device.SetStreamSource(vertices->buffer, 56);
    device.SetIndices(indices->buffer);
    // Two primitives over four vertices: the recorded call shows 4 vertices and a primitive count
    // of 2.
    device.DrawIndexed(2, D3DPT_TRIANGLELIST, 4);
    const float constants[8] = {};
    // Two registers (8 floats) starting at register 4; Direct3D's call takes the start register
    // first and the count last.
    device.SetVSConstants(2, 4, constants);
    const uint16_t list[3] = {0, 1, 2};
    float quad[4][14] = {};
    device.DrawIndexedUP(56, D3DPT_TRIANGLELIST, 4, 1, list, quad);
    // The same buffers as before the UP draw; the expected calls show them reaching Direct3D
    // again.
    device.SetStreamSource(vertices->buffer, 56);
    device.SetIndices(indices->buffer);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "SetStreamSource(0, ptr, 0, 56)",
                           "SetIndices(ptr)",
                           "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)",
                           "SetVertexShaderConstantF(4, ptr, 2)",
                           "DrawIndexedPrimitiveUP(4, 0, 4, 1, ptr, 101, ptr, 56)",
                           "SetStreamSource(0, ptr, 0, 56)",
                           "SetIndices(ptr)",
                       }));
}

}  // namespace
}  // namespace tessera::test
