/*
 * Builds and tests one collision triangle. prepare turns the fixed corners into float geometry
 * (edges, normal, edge normals, a local frame along A to B, per-edge bands) and the index kind
 * bits. The tests read only those derived fields, so prepare must run again after the corners,
 * layer or group change; setVertices refreshes only the float corners.
 */
#include "engine/field/collision/coll_triangle.h"

#include <cmath>

#include "engine/field/collision/vec_math.h"

namespace vor {

namespace {

constexpr float kTriangleEdgeTolerance = 1e-5f;

// The line's direction from fixed start to fixed end, in units, without overflow.
float unitsBetween(int32_t from, int32_t to) {
    // Subtracts in 64 bits: from -2^31 to 2^31 - 1 the span is 2^32 - 1, which 32-bit subtraction
    // would overflow.
    return static_cast<float>(static_cast<int64_t>(to) - from) / kel::kFixedOne;
}

}  // namespace

CollTriangle::CollTriangle() { pelListInit(&riders, offsetof(RiderLink, link), nullptr, nullptr); }

void CollTriangle::prepare() {
    af = a.toFloat();
    bf = b.toFloat();
    cf = c.toFloat();
    e0 = bf - af;
    e1 = cf - bf;
    e2 = af - cf;
    normal = normalise(LVec::Cross(e0, e1));
    en0 = normalise(LVec::Cross(e0, normal));
    en1 = normalise(LVec::Cross(e1, normal));
    en2 = normalise(LVec::Cross(e2, normal));

    // The local frame is u along A to B and en0 across it; C and the B-to-C edge get coordinates
    // in it, which touchesSphere uses instead of 3D dot products.
    u = normalise(e0);
    lenAB = LVec::Dot(u, e0);
    const LVec ac = cf - af;
    cu = LVec::Dot(u, ac);
    cv = LVec::Dot(en0, ac);
    bcu = cu - lenAB;
    bcv = cv;

    // Each band runs from -kBand to 1 + kBand times an edge's squared length: for an edge of
    // length 2, squared 4, low is -0.41 and high 4.41.
    const auto band = [](float squared, float& low, float& high) {
        low = -(kBand * squared);
        high = squared - low;
    };
    band(lenAB * lenAB, band0Low, band0High);
    const float bc2 = bcu * bcu + bcv * bcv;
    const float ca2 = cu * cu + cv * cv;
    band(bc2, band1Low, band1High);
    band(ca2, band2Low, band2High);
    // The in-plane perpendicular of each edge in the local frame, made unit length; a zero-length
    // edge leaves it zero.
    perpBC[0] = -bcv;
    perpBC[1] = bcu;
    if (const float length = std::sqrt(bc2); length > 0) {
        perpBC[0] /= length;
        perpBC[1] /= length;
    }
    perpCA[0] = cv;
    perpCA[1] = -cu;
    if (const float length = std::sqrt(ca2); length > 0) {
        perpCA[0] /= length;
        perpCA[1] /= length;
    }

    groupFlags = group ? group->flags : 0;
    uint32_t kind = 0;
    // 1 << layer gives KindLand, KindWall or KindCeiling unless the group is not blocking, and the
    // bullet bit unless bullets pass; a LayerNone slot gets no bits.
    if (layer >= LayerLand && layer <= LayerCeiling) {
        if (!(groupFlags & kGroupNotBlocking)) kind |= 1u << layer;
        if (!(groupFlags & kGroupBulletsPass)) kind |= KindBullet;
    }
    state = 0;
    indexLink = {};
    indexLink.flags = kind;
    stamp = 0;
    pelListInit(&riders, offsetof(RiderLink, link), nullptr, nullptr);
}

void CollTriangle::setVertices(const FixedVec3& newA, const FixedVec3& newB,
                               const FixedVec3& newC) {
    a = newA;
    b = newB;
    c = newC;
    af = a.toFloat();
    bf = b.toFloat();
    cf = c.toFloat();
}

bool CollTriangle::containsPoint(const LVec& p) const {
    // The edge C-A passes through A, so A serves as its point too.
    return LVec::Dot(en0, p - af) <= kTriangleEdgeTolerance &&
           LVec::Dot(en1, p - bf) <= kTriangleEdgeTolerance &&
           LVec::Dot(en2, p - af) <= kTriangleEdgeTolerance;
}

bool CollTriangle::intersectSegment(const FixedVec3& start, const FixedVec3& end, float& t,
                                    LVec& hit) const {
    const LVec d{unitsBetween(start.x, end.x), unitsBetween(start.y, end.y),
                 unitsBetween(start.z, end.z)};
    FixedVec3 corner;
    corner.setFromFloat(af);
    const LVec w{unitsBetween(corner.x, start.x), unitsBetween(corner.y, start.y),
                 unitsBetween(corner.z, start.z)};
    // Only an exactly zero product counts as parallel; a nearly parallel line gives a very large
    // t.
    const float along = LVec::Dot(normal, d);
    if (std::fabs(along) == 0.0f) return false;
    t = -LVec::Dot(normal, w) / along;
    hit = add(start.toFloat(), scale(d, t));
    return true;
}

bool CollTriangle::hitSegment(const FixedVec3& start, const FixedVec3& end, FixedVec3& hit) const {
    float t = 0;
    LVec point;
    if (!intersectSegment(start, end, t, point)) return false;
    // Written negated so that a NaN t fails too.
    if (!(t >= 0.0f && t <= 1.0f) || !containsPoint(point)) return false;
    hit.setFromFloat(point);
    return true;
}

bool CollTriangle::touchesSphere(const LVec& centre, float r1, float r2) const {
    // g and f are the centre's coordinates in the plane's frame, so its distance off the plane
    // does not enter; along0 to along2 are its projections onto A-B, B-C and A-C, scaled by their
    // lengths.
    const LVec p = centre - af;
    const float g = LVec::Dot(u, p);
    const float f = LVec::Dot(en0, p);
    const float along0 = lenAB * g;
    const float along1 = bcu * (g - lenAB) + bcv * f;
    const float along2 = cu * g + cv * f;
    // Beside every edge, the centre touches when its signed distance past each edge line is at
    // most r1.
    if (band0Low <= along0 && along0 <= band0High && band1Low <= along1 && along1 <= band1High &&
        band2Low <= along2 && along2 <= band2High) {
        return f <= r1 && perpBC[0] * (g - lenAB) + perpBC[1] * f <= r1 &&
               perpCA[0] * g + perpCA[1] * f <= r1;
    }
    // Otherwise only the corners count, by squared in-plane distance against r2.
    const float gb = g - lenAB;
    const float fc = f - cv;
    const float gc = g - cu;
    return f * f + g * g <= r2 || f * f + gb * gb <= r2 || fc * fc + gc * gc <= r2;
}

void CollTriangle::addRider(RiderLink& rider) { pelListAppend(&riders, &rider); }

// Unlinked by hand rather than through pelListRemove: the link is reset before the leave
// callback runs, so that the callback may seat the entity on another triangle.
void CollTriangle::removeRider(RiderLink& rider) {
    // Nothing happens for a link in no list or for the list's own head.
    if (!rider.link.next || &rider.link == &riders.head) return;
    rider.link.prev->next = rider.link.next;
    rider.link.next->prev = rider.link.prev;
    rider.link = {};
    --riders.count;
    if (riders.removeCallback) riders.removeCallback(riders.user, &rider);
}

}  // namespace vor
