#pragma once
#include "render3d/maths/LVec.h"

struct LQuat;

// 3x3 matrices of 32-bit floats for row vectors: the rotation part of an LMat.
struct LMat33 {
    float m[3][3];

    // out = rows (c, 0, -s), (0, 1, 0), (s, 0, c): a row vector turns by the angle (radians)
    // about y, x towards -z.
    static void RotationY(LMat33& out, float angle);
};

// 4x4 matrices of 32-bit floats, row-major with row vectors (a point is (x, y, z, 1) times the
// matrix), translation in the fourth row.
struct LMat {
    float m[4][4];

    // out = a x b, computed into a temporary first so that out may be a or b.
    static void Multiply(const LMat& a, const LMat& b, LMat& out);
    static void Transpose(LMat& dst, const LMat& src);
    static void Scaling(LMat& out, float sx, float sy, float sz);
    // out = rows (c, s, 0, 0), (-s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1) for the angle's cosine
    // and sine: a row vector turns by the angle (radians) from x towards y.
    static void RotationZ(LMat& out, float angle);
    // The rotation of LMat33::RotationY with translation 0.
    static void RotationY(LMat& out, float angle);
    // The affine matrix that translates a point, then rotates it by the unit quaternion, then
    // scales it per axis: p' = ((p + translation) R) S.
    static void FromScaleRotTrans(LMat& out, const LVec& scale, const LQuat& rotation,
                                  const LVec& translation);
    // out = the affine product of a and b, a applied first: only the first three columns are
    // computed, the fourth is (0, 0, 0, 1). out may be a or b.
    static void Multiply43(const LMat& a, const LMat& b, LMat& out);
    // dst = the inverse of src, or the identity when src is singular (determinant exactly 0).
    static void Inverse(const LMat& src, LMat& dst);
    static void MultiplyInPlace(LMat& m, const LMat& n);
    static LMat Identity();
    // out = (x, y, z, 1) x m divided by the resulting w. out may be the point.
    static void TransformCoord(const LVec& point, const LMat& m, LVec& out);

    // The right-handed view from eye toward target: f = normalised (eye - target),
    // s = normalised (up x f), u = f x s as the first three columns, (-s.eye, -u.eye, -f.eye)
    // in the fourth row, fourth column (0, 0, 0, 1). A zero vector stays unnormalised, so an
    // eye on the target gives a zero forward column and no NaN.
    static void LookAt(LMat& out, const LVec& up, const LVec& eye, const LVec& target);
    // Right-handed projections in float, near plane to z = 0 and far plane to z = 1: the
    // perspective of a vertical field of view (radians; its cotangent from the foundation's
    // deterministic sine and cosine) and the orthographic one of a width and height.
    static void PerspectiveFovRH(LMat& out, float fovY, float aspect, float zNear, float zFar);
    static void OrthoRH(LMat& out, float width, float height, float zNear, float zFar);
};

LMat operator*(const LMat& a, const LMat& b);
