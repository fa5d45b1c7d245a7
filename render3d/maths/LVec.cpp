/*
 * Vector helpers for the matrix code; AngleBetween clamps its cosine so that rounding cannot push
 * acos outside its domain.
 */
#include "render3d/maths/LVec.h"

#include <cmath>

#include "foundation/DMathTrig.h"

void LVec::Normalize(const LVec& v, LVec& out) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A NaN length also fails this test, and the vector is then copied unchanged.
    if (length > 0.0f) {
        out = {v.x / length, v.y / length, v.z / length};
    } else {
        out = v;
    }
}

float LVec::Dot(const LVec& a, const LVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

LVec LVec::Cross(const LVec& a, const LVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

LVec operator-(const LVec& a, const LVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float LVec::AngleBetween(const LVec& a, const LVec& b) {
    const float lengths = std::sqrt(Dot(a, a)) * std::sqrt(Dot(b, b));
    if (lengths == 0.0f) return 0.0f;
    const float cosine = Dot(a, b) / lengths;
    // Parallel vectors can round a little past 1 or -1.
    if (cosine > 1.0f) return 0.0f;
    if (cosine < -1.0f) return 3.1415927f;
    return mirel::DMathAcos(cosine);
}
