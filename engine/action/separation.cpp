// Two players whose cylinders would meet this frame: where they touch along their moves, a push
// of 0.015 units each away from each other, and each takes half of the move the other had left.
#include <cmath>

#include "engine/action/player.h"

namespace kel {

namespace {

// round(0.015 x 1024): the push of each player.
constexpr float kPush = 0.015f * 1024.0f;

struct Plane {
    int64_t x = 0, z = 0;
};

Plane plane(const FixedVec3& v) { return Plane{v.x, v.z}; }
Plane next(const Player& p) {
    return Plane{int64_t{p.position.x} + p.appliedMove.x, int64_t{p.position.z} + p.appliedMove.z};
}

bool verticallyOverlap(const Player& a, const Player& b) {
    const int64_t y0 = int64_t{a.position.y} + a.appliedMove.y;
    const int64_t y1 = int64_t{b.position.y} + b.appliedMove.y;
    return y0 + a.cylinder.top > y1 + b.cylinder.bottom &&
           y1 + b.cylinder.top > y0 + a.cylinder.bottom;
}

// The contact positions, or false when the circles do not meet within this frame's moves.
bool findContact(const Player& a, const Player& b, Plane& c0, Plane& c1) {
    const Plane p0 = plane(a.position), p1 = plane(b.position);
    const Plane n0 = next(a), n1 = next(b);
    const float dx = static_cast<float>(p1.x - p0.x) / 1024.0f;
    const float dz = static_cast<float>(p1.z - p0.z) / 1024.0f;
    const float r = static_cast<float>(a.cylinder.radius + int64_t{b.cylinder.radius}) / 1024.0f;
    const float dd = dx * dx + dz * dz;
    if (r * r >= dd) {
        c0 = p0;
        c1 = p1;
        return true;
    }
    const float mx = static_cast<float>((n1.x - n0.x) - (p1.x - p0.x)) / 1024.0f;
    const float mz = static_cast<float>((n1.z - n0.z) - (p1.z - p0.z)) / 1024.0f;
    const float u = mx * mx + mz * mz;
    if (u == 0.0f) return false;
    const float bb = mx * dx + mz * dz;
    const float disc = bb * bb - (dd - r * r) * u;
    if (disc < 0.0f) return false;
    const float t = (-bb - std::sqrt(disc)) / u;
    if (t < -0.01f || t > 1.0f) return false;
    auto along = [t](int64_t from, int64_t to) {
        return from + roundToInt32(static_cast<float>(to - from) * t);
    };
    c0 = Plane{along(p0.x, n0.x), along(p0.z, n0.z)};
    c1 = Plane{along(p1.x, n1.x), along(p1.z, n1.z)};
    return true;
}

}  // namespace

void separatePlayers(Player& first, Player& second) {
    if (!verticallyOverlap(first, second)) return;
    Plane c0, c1;
    if (!findContact(first, second, c0, c1)) return;
    const Plane n0 = next(first), n1 = next(second);
    // What each had left to move after the contact, before the push.
    const Plane rest0{n0.x - c0.x, n0.z - c0.z};
    const Plane rest1{n1.x - c1.x, n1.z - c1.z};
    if (c0.x == c1.x && c0.z == c1.z) {
        c0.z -= 15;
        c1.z += 15;
    } else {
        const float ex = static_cast<float>(c1.x - c0.x) / 1024.0f;
        const float ez = static_cast<float>(c1.z - c0.z) / 1024.0f;
        const float length = std::sqrt(ex * ex + ez * ez);
        const int32_t px = roundToInt32(ex / length * kPush);
        const int32_t pz = roundToInt32(ez / length * kPush);
        c0.x -= px;
        c0.z -= pz;
        c1.x += px;
        c1.z += pz;
    }
    first.appliedMove.x = saturate(c0.x + (rest1.x >> 1) - first.position.x);
    first.appliedMove.z = saturate(c0.z + (rest1.z >> 1) - first.position.z);
    second.appliedMove.x = saturate(c1.x + (rest0.x >> 1) - second.position.x);
    second.appliedMove.z = saturate(c1.z + (rest0.z >> 1) - second.position.z);
}

}  // namespace kel
