/*
 * Builds and combines the renderer's 4x4 row-vector matrices: scalings, rotations, a
 * scale-rotation-translation, a look-at view and two projections, plus products, a transpose, an
 * inverse and point transformation. Products and the transpose fill a local matrix and copy it out
 * last, so the output may alias an input. RotationY and the perspective use the foundation's DMath
 * sine and cosine, while RotationZ uses std::cos and std::sin.
 */
#include "render3d/maths/LMat.h"

#include <cmath>
#include <cstring>

#include "foundation/DMathTrig.h"
#include "platform/d3d9/api/d3dx9_math.h"
#include "render3d/maths/LQuat.h"

LMat LMat::Identity() {
    LMat out{};
    for (int i = 0; i < 4; ++i) out.m[i][i] = 1.0f;
    return out;
}

void LMat::Multiply(const LMat& a, const LMat& b, LMat& out) {
    LMat product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][column];
            product.m[row][column] = sum;
        }
    out = product;
}

LMat operator*(const LMat& a, const LMat& b) {
    LMat out;
    LMat::Multiply(a, b, out);
    return out;
}

void LMat::Transpose(LMat& dst, const LMat& src) {
    // The result is built in a local so that dst may be src; writing in place would overwrite
    // entries that are still to be read.
    LMat result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) result.m[column][row] = src.m[row][column];
    dst = result;
}

void LMat::Scaling(LMat& out, float sx, float sy, float sz) {
    out = Identity();
    out.m[0][0] = sx;
    out.m[1][1] = sy;
    out.m[2][2] = sz;
}

void LMat::RotationZ(LMat& out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out = Identity();
    out.m[0][0] = c;
    out.m[0][1] = s;
    out.m[1][0] = -s;
    out.m[1][1] = c;
}

void LMat33::RotationY(LMat33& out, float angle) {
    const float c = mirel::DMathCos(angle);
    const float s = mirel::DMathSin(angle);
    out = {{{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}}};
}

void LMat::RotationY(LMat& out, float angle) {
    LMat33 rotation;
    LMat33::RotationY(rotation, angle);
    out = Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) out.m[row][column] = rotation.m[row][column];
}

void LMat::FromScaleRotTrans(LMat& out, const LVec& scale, const LQuat& rotation,
                             const LVec& translation) {
    LMat turn;
    LQuat::ToMatrix(rotation, turn);
    const float s[3] = {scale.x, scale.y, scale.z};
    const float t[3] = {translation.x, translation.y, translation.z};
    out = Identity();
    // Column by column: the rotation column times that axis's scale, and in the fourth row t R,
    // scaled the same way. With no rotation, scale 2 and translation (1, 0, 0), the fourth row is
    // (2, 0, 0), so the origin maps to (2, 0, 0).
    for (int column = 0; column < 3; ++column) {
        float moved = 0.0f;
        for (int row = 0; row < 3; ++row) {
            out.m[row][column] = turn.m[row][column] * s[column];
            moved += t[row] * turn.m[row][column];
        }
        out.m[3][column] = moved * s[column];
    }
}

void LMat::Multiply43(const LMat& a, const LMat& b, LMat& out) {
    LMat product = Identity();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
            // Row 3 starts from b's translation, so a's translation is carried through b; a's
            // fourth column is never read.
            float sum = row == 3 ? b.m[3][column] : 0.0f;
            for (int k = 0; k < 3; ++k) sum += a.m[row][k] * b.m[k][column];
            product.m[row][column] = sum;
        }
    out = product;
}

void LMat::Inverse(const LMat& src, LMat& dst) {
    platform::d3d9::D3DXMATRIX in, inverse;
    // D3DXMATRIX is read as the same sixteen floats in the same order; the null argument asks for
    // no determinant.
    std::memcpy(&in, &src, sizeof src);
    if (platform::d3d9::D3DXMatrixInverse(&inverse, nullptr, &in))
        std::memcpy(&dst, &inverse, sizeof dst);
    else
        dst = Identity();
}

void LMat::MultiplyInPlace(LMat& m, const LMat& n) { Multiply(m, n, m); }

void LMat::TransformCoord(const LVec& p, const LMat& m, LVec& out) {
    float r[4];
    for (int column = 0; column < 4; ++column)
        r[column] =
            p.x * m.m[0][column] + p.y * m.m[1][column] + p.z * m.m[2][column] + m.m[3][column];
    out = {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

void LMat::LookAt(LMat& out, const LVec& up, const LVec& eye, const LVec& target) {
    LVec f, s;
    // f points from the target back to the eye. With eye (0, 0, 5), the target at the origin and
    // up (0, 1, 0), s = (1, 0, 0), u = (0, 1, 0), f = (0, 0, 1), and the fourth row (0, 0, -5)
    // takes the eye to the origin.
    LVec::Normalize(eye - target, f);
    LVec::Normalize(LVec::Cross(up, f), s);
    const LVec u = LVec::Cross(f, s);
    out = {{{s.x, u.x, f.x, 0.0f},
            {s.y, u.y, f.y, 0.0f},
            {s.z, u.z, f.z, 0.0f},
            {-LVec::Dot(s, eye), -LVec::Dot(u, eye), -LVec::Dot(f, eye), 1.0f}}};
}

void LMat::PerspectiveFovRH(LMat& out, float fovY, float aspect, float zNear, float zFar) {
    const float half = fovY / 2.0f;
    const float yScale = mirel::DMathCos(half) / mirel::DMathSin(half);
    out = {};
    out.m[0][0] = yScale / aspect;
    out.m[1][1] = yScale;
    // With near 1 and far 100, z = -1 gives z' = 0 and w = 1, and z = -100 gives z' = 100 and w =
    // 100, so depth runs from 0 to 1. m[2][3] = -1 is what puts -z into w.
    out.m[2][2] = zFar / (zNear - zFar);
    out.m[2][3] = -1.0f;
    out.m[3][2] = zNear * zFar / (zNear - zFar);
}

void LMat::OrthoRH(LMat& out, float width, float height, float zNear, float zFar) {
    out = {};
    out.m[0][0] = 2.0f / width;
    out.m[1][1] = 2.0f / height;
    out.m[2][2] = 1.0f / (zNear - zFar);
    out.m[3][2] = zNear / (zNear - zFar);
    out.m[3][3] = 1.0f;
}
