#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render3d/maths/LMat.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace tessera::test {
namespace {

LQuat turn(float x, float y, float z, float degrees) {
    const float half = degrees * 0.017453292f * 0.5f;
    return {x * std::sin(half), y * std::sin(half), z * std::sin(half), std::cos(half)};
}

LVec rotate(const LVec& v, const LMat& m) {
    LVec out;
    LMat::TransformCoord(v, m, out);
    return out;
}

void expectVec(const LVec& actual, float x, float y, float z) {
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
    EXPECT_NEAR(actual.z, z, 1e-5f);
}

TEST(VectorMath, NormalizeKeepsZeroAndMayWorkInPlace) {
    LVec v{3.0f, 0.0f, 4.0f};
    LVec::Normalize(v, v);
    expectVec(v, 0.6f, 0.0f, 0.8f);
    LVec zero{0.0f, 0.0f, 0.0f};
    LVec out{1.0f, 1.0f, 1.0f};
    LVec::Normalize(zero, out);
    expectVec(out, 0.0f, 0.0f, 0.0f);
}

TEST(VectorMath, TransformCoordDividesByW) {
    LMat m = LMat::Identity();
    m.m[3][0] = 2.0f;  // translation x
    m.m[2][3] = 1.0f;  // w = z + 1
    LVec p{1.0f, 2.0f, 3.0f};
    LMat::TransformCoord(p, m, p);
    expectVec(p, 0.75f, 0.5f, 0.75f);
}

// Row vectors: the matrix of a (x) b applies b first, then a.
TEST(VectorMath, QuaternionProductAndMatrix) {
    const LQuat aboutZ = turn(0, 0, 1, 90);
    const LQuat aboutX = turn(1, 0, 0, 90);
    LMat m;
    LQuat::ToMatrix(aboutZ, m);
    expectVec(rotate({1, 0, 0}, m), 0, 1, 0);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);

    LQuat product;
    LQuat::Multiply(product, aboutZ, aboutX);
    LQuat::ToMatrix(product, m);
    expectVec(rotate({0, 1, 0}, m), 0, 0, 1);  // x turns y to z, which z keeps
    expectVec(rotate({0, 0, 1}, m), 1, 0, 0);  // x turns z to -y, z turns -y to x
    // Written against the components: (w1 v2 + w2 v1 + v1 x v2, w1 w2 - v1.v2).
    const LQuat a{1, 2, 3, 4};
    const LQuat b{5, 6, 7, 8};
    LQuat ab;
    LQuat::Multiply(ab, a, b);
    EXPECT_EQ(ab.x, 24.0f);
    EXPECT_EQ(ab.y, 48.0f);
    EXPECT_EQ(ab.z, 48.0f);
    EXPECT_EQ(ab.w, -6.0f);
    LQuat inPlace = a;
    LQuat::Multiply(inPlace, inPlace, b);
    EXPECT_EQ(inPlace.x, ab.x);
    EXPECT_EQ(inPlace.w, ab.w);
}

TEST(VectorMath, RotationYTurnsXTowardsNegativeZLikeTheYQuaternion) {
    LMat33 small;
    LMat33::RotationY(small, 1.5707964f);
    LMat rotation;
    LMat::RotationY(rotation, 1.5707964f);
    expectVec(rotate({1, 0, 0}, rotation), 0, 0, -1);
    expectVec(rotate({0, 0, 1}, rotation), 1, 0, 0);
    EXPECT_EQ(rotation.m[3][0], 0.0f);
    EXPECT_EQ(rotation.m[3][3], 1.0f);
    LMat fromQuat;
    LQuat::ToMatrix(turn(0, 1, 0, 30), fromQuat);
    LMat::RotationY(rotation, 30 * 0.017453292f);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            EXPECT_NEAR(rotation.m[row][column], fromQuat.m[row][column], 1e-6f);
            EXPECT_EQ(small.m[row][column] == 0.0f, rotation.m[row][column] == 0.0f);
        }
}

// A point is translated first, then rotated, then scaled: the decal and shadow matrices map a
// world point into a unit box around the decal's centre.
TEST(VectorMath, FromScaleRotTransTranslatesThenRotatesThenScales) {
    LMat m;
    LMat::FromScaleRotTrans(m, {0.5f, 1, 0.25f}, turn(0, 1, 0, 90), {-10, -2, -4});
    expectVec(rotate({10, 2, 4}, m), 0, 0, 0);
    // (11, 2, 4) + t = (1, 0, 0), turned to (0, 0, -1), scaled to (0, 0, -0.25).
    expectVec(rotate({11, 2, 4}, m), 0, 0, -0.25f);
    // (10, 3, 6) + t = (0, 1, 2), turned to (2, 1, 0), scaled to (1, 1, 0).
    expectVec(rotate({10, 3, 6}, m), 1, 1, 0);
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(VectorMath, Multiply43AppliesTheFirstMatrixFirstAndMayWriteInPlace) {
    LMat placement, shape;
    LMat::FromScaleRotTrans(placement, {1, 1, 1}, {0, 0, 0, 1}, {-3, 0, 0});
    LMat::FromScaleRotTrans(shape, {2, 2, 2}, turn(0, 1, 0, 90), {0, 0, 0});
    shape.m[0][3] = 7.0f;  // a fourth column is ignored: the product is affine
    LMat product;
    LMat::Multiply43(placement, shape, product);
    // (4, 0, 0) moved to (1, 0, 0), turned to (0, 0, -1), doubled.
    expectVec(rotate({4, 0, 0}, product), 0, 0, -2);
    EXPECT_EQ(product.m[0][3], 0.0f);
    EXPECT_EQ(product.m[3][3], 1.0f);
    LMat::Multiply43(placement, shape, placement);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(placement.m[row][column], product.m[row][column]);
}

// The view takes the eye to the origin and the target onto the negative z axis.
TEST(VectorMath, LookAtPutsTheEyeAtTheOriginLookingDownNegativeZ) {
    LMat view;
    LMat::LookAt(view, {0, 1, 0}, {0, 0, 5}, {0, 0, 0});
    const LMat expected = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(view.m[row][column], expected.m[row][column]) << row << column;

    const LVec eye{1, 2, 5}, target{0.5f, -1, 2};
    LMat::LookAt(view, {0, 2, 0}, eye, target);
    expectVec(rotate(eye, view), 0, 0, 0);
    expectVec(rotate(target, view), 0, 0, -std::sqrt(0.25f + 9 + 9));
    // Up stays up: a point above the eye keeps x = 0 and a positive y.
    const LVec above = rotate({1, 3, 5}, view);
    EXPECT_NEAR(above.x, 0, 1e-5f);
    EXPECT_GT(above.y, 0);
}

TEST(VectorMath, LookAtWithTheEyeOnTheTargetGivesAZeroForwardColumnAndNoNaN) {
    LMat view;
    LMat::LookAt(view, {0, 1, 0}, {1, 2, 3}, {1, 2, 3});
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) EXPECT_FALSE(std::isnan(view.m[row][column]));
        if (row < 3) {
            EXPECT_EQ(view.m[row][2], 0.0f);
        }
    }
}

TEST(VectorMath, AngleBetweenClampsTheCosineAndTakesZeroVectorsAsNoAngle) {
    EXPECT_NEAR(LVec::AngleBetween({2, 0, 0}, {0, 3, 0}), 1.5707964f, 1e-6f);
    EXPECT_EQ(LVec::AngleBetween({0, 0, 0}, {0, 3, 0}), 0.0f);
    EXPECT_EQ(LVec::AngleBetween({1, 0, 0}, {0, 0, 0}), 0.0f);
    EXPECT_EQ(LVec::AngleBetween({0, 0, 5}, {0, 0, -1}), 3.1415927f);
    // Parallel and opposite vectors whose cosine rounds past 1 or -1 give 0 and pi, not NaN.
    std::mt19937 random(54);
    std::uniform_real_distribution<float> component(-100.0f, 100.0f);
    for (int i = 0; i < 1000; ++i) {
        const LVec a{component(random), component(random), component(random)};
        const LVec longer{a.x * 3, a.y * 3, a.z * 3};
        const LVec opposite{-a.x * 7, -a.y * 7, -a.z * 7};
        const float same = LVec::AngleBetween(a, longer);
        const float back = LVec::AngleBetween(a, opposite);
        ASSERT_TRUE(same >= 0.0f && same < 1e-3f) << i;
        ASSERT_TRUE(back > 3.1405f && back <= 3.1415927f) << i;
    }
}

// Hand-computed: a 90-degree field of view has a cotangent of 1; near maps to z 0, far to 1.
TEST(VectorMath, ProjectionsMatchTheirFormulas) {
    LMat perspective;
    LMat::PerspectiveFovRH(perspective, 1.5707964f, 2.0f, 1.0f, 3.0f);
    EXPECT_NEAR(perspective.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(perspective.m[1][1], 1.0f, 1e-6f);
    EXPECT_EQ(perspective.m[2][2], -1.5f);
    EXPECT_EQ(perspective.m[2][3], -1.0f);
    EXPECT_EQ(perspective.m[3][2], -1.5f);
    EXPECT_EQ(perspective.m[3][3], 0.0f);
    expectVec(rotate({0, 0, -1}, perspective), 0, 0, 0);
    expectVec(rotate({6, 3, -3}, perspective), 1, 1, 1);

    LMat ortho;
    LMat::OrthoRH(ortho, 4.0f, 2.0f, 1.0f, 3.0f);
    const LMat expected = {{{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.5f, 0}, {0, 0, -0.5f, 1}}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(ortho.m[row][column], expected.m[row][column]) << row << column;
}

}  // namespace
}  // namespace tessera::test
