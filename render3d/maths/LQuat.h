#pragma once
// Float quaternions (x, y, z, w); unit quaternions stand for rotations.
#include <cstdint>

#include "render3d/maths/LMat.h"

struct LQuatArc;

struct LQuat {
    float x, y, z, w;

    // out = a (x) b, the Hamilton product with a on the left. out may be a or b.
    static void Multiply(LQuat& out, const LQuat& a, const LQuat& b);
    // The rotation matrix of a unit quaternion for row vectors (v' = v x M), no translation.
    static void ToMatrix(const LQuat& q, LMat& out);

    // The interpolations below compute in float in a fixed order with the foundation's
    // deterministic trigonometry, so every machine gets the same bits. Where the two
    // quaternions are nearly parallel they blend linearly and normalise instead; a blend of
    // length zero (q and -q met halfway) gives q0. out may be any of the inputs.

    // Spherical linear interpolation the short way: q1 is negated when it points away from q0.
    static void Slerp(LQuat& out, const LQuat& q0, const LQuat& q1, float t);
    // Spherical linear interpolation without the negation: the path keeps both signs.
    static void SlerpDirect(LQuat& out, const LQuat& q0, const LQuat& q1, float t);
    // Spherical cubic from q0 to q1 with the inner controls s0 and s1:
    // SlerpDirect(SlerpDirect(q0, q1, t), SlerpDirect(s0, s1, t), 2t(1 - t)).
    static void Squad(LQuat& out, const LQuat& q0, const LQuat& q1, const LQuat& s0,
                      const LQuat& s1, float t);
    // The same with the arcs q0 to q1 and s0 to s1 set up beforehand (LQuatArc::Direct).
    static void Squad(LQuat& out, const LQuatArc& path, const LQuatArc& controls, float t);
    // Up to SquadBatch independent squads of that kind, out[i] from paths[i], controls[i] and
    // t[i], each with Squad's bits. They run stage by stage across the set, so that the long
    // chains of dependent operations of one squad overlap those of the others.
    static constexpr uint32_t SquadBatch = 4;
    static void SquadMany(LQuat* const* out, const LQuatArc* const* paths,
                          const LQuatArc* const* controls, const float* t, uint32_t count);
    // The inner control at q of a spherical cubic through a, q, b:
    // q (x) exp(-(log(q* (x) a) + log(q* (x) b)) / 4).
    static void SquadControl(LQuat& out, const LQuat& q, const LQuat& a, const LQuat& b);
};

// An interpolation between two fixed quaternions with the work that does not depend on t done
// once: the end (negated for the short way), the choice between the spherical formula and the
// linear blend, and the angle between the two with its sine. At(t) gives exactly the bits that
// Slerp or SlerpDirect give for the same quaternions and t, so a key pair's set-up serves every
// frame between the two keys.
struct LQuatArc {
    LQuat from{0.0f, 0.0f, 0.0f, 1.0f};
    LQuat to{0.0f, 0.0f, 0.0f, 1.0f};
    float theta = 0.0f;  // the angle between them, when spherical
    float sine = 0.0f;   // its sine
    bool spherical = false;

    // The arc of Slerp (the short way) and of SlerpDirect.
    static LQuatArc Short(const LQuat& q0, const LQuat& q1);
    static LQuatArc Direct(const LQuat& q0, const LQuat& q1);
    // The point at t; out may be from or to.
    void At(LQuat& out, float t) const;
};
