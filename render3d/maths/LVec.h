#pragma once
// Three-component float vectors.
struct LVec {
    float x, y, z;

    // out = v divided by its length; a zero vector stays zero. out may be v.
    static void Normalize(const LVec& v, LVec& out);
    static float Dot(const LVec& a, const LVec& b);
    static LVec Cross(const LVec& a, const LVec& b);
    // The angle in radians between the two directions: acos of the dot product over the product
    // of both lengths, with the foundation's deterministic arc cosine; 0 when either vector is
    // zero or the cosine rounds above 1, pi when it rounds below -1.
    static float AngleBetween(const LVec& a, const LVec& b);
};

LVec operator-(const LVec& a, const LVec& b);
