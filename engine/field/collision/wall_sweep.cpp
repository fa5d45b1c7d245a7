/*
 * Sweeps a sphere along a segment against the wall triangles of a collision mesh. sweepPoint
 * raises both ends by the height offset, turns them into float units and queries the mesh for
 * walls inside a box around the segment. It feeds each wall to sweepSphere, which keeps the best
 * contact in one SphereContact. From that contact sweepPoint fills the SweepOutcome with a stop
 * position, the pushed-out remaining move, an angle and a reflection. The caller's retry counter
 * is shared state: each contact along the move widens the push-out and then advances the counter,
 * which wraps after four contacts.
 */
#include "engine/field/collision/wall_sweep.h"

#include <cmath>

#include "engine/field/collision/fix_box.h"
#include "engine/field/collision/vec_math.h"
#include "foundation/DMathTrig.h"

namespace vor {

namespace {

// Added to the radius in r1 and to the squared radius in r2, so that a sphere exactly at its
// radius still counts as touching.
constexpr float kSweepRadiusTolerance = 1e-5f;
constexpr float kWallPushOut = 0.03f;
// Multiplied by the retry counter (0 to 3), so repeated contacts are pushed up to 0.018 units
// further than the base push-out.
constexpr float kPushOutPerRetry = 0.006f;
constexpr uint32_t kRetries = 4;
constexpr float kPi = 3.14159265358979f;

FixedVec3 fixedOf(const LVec& units) {
    FixedVec3 v;
    v.setFromFloat(units);
    return v;
}

}  // namespace

// One candidate: a contact at the start (the sphere already touches the wall), or the
// earliest touch along the move.
void sweepSphere(const CollTriangle& t, const LVec& s, const LVec& d, float r1, float r2,
                 SphereContact& best) {
    const float towards = LVec::Dot(t.normal, d);
    // Only walls whose normal points against the move count. Written as !(x < 0), it also rejects
    // a NaN dot product.
    if (!(towards < 0.0f)) return;
    // q is the signed distance of the centre from the wall's plane, measured along the normal.
    const float q = LVec::Dot(t.normal, s - t.af);
    if (std::fabs(q) < r1 && t.touchesSphere(s, r1, r2)) {
        ++best.startContacts;
        best.normalSum = add(best.normalSum, t.normal);
        // value holds -|q|, so a larger value is a plane nearer the centre. The nearest start
        // contact wins, while every start contact adds to the count and to the normal sum.
        if (!best.atStart || -std::fabs(q) > best.value) {
            best.triangle = &t;
            best.atStart = true;
            best.value = -std::fabs(q);
        }
        return;
    }
    // A start contact is kept over any later touch along the move.
    if (best.atStart) return;
    // This is the fraction of the move at which the distance to the plane falls to r1. For
    // example, q = 2, r1 = 0.5 and towards = -3 give (0.5 - 2) / -3 = 0.5.
    const float along = (r1 - q) / towards;
    if (!(along >= 0.0f && along <= 1.0f)) return;
    // Only a strictly earlier touch replaces the one found so far, so on a tie the first wall
    // queried stays.
    if (best.triangle && !(along < best.value)) return;
    const LVec centre = add(s, scale(d, along));
    // The plane is reached at that point, but the triangle itself must still touch the sphere
    // there.
    if (!t.touchesSphere(centre, r1, r2)) return;
    best.triangle = &t;
    best.value = along;
    best.centre = centre;
}

SweepResult sweepPoint(CollMesh& mesh, SweepOutcome& out, const FixedVec3& start,
                       const FixedVec3& end, int32_t radius, const LVec& direction,
                       int32_t heightOffset, uint32_t& retryCounter) {
    FixedVec3 raisedStart = start, raisedEnd = end;
    raisedStart.y = offsetFixed(start.y, heightOffset);
    raisedEnd.y = offsetFixed(end.y, heightOffset);
    const LVec s = raisedStart.toFloat();
    const LVec d = unitsBetween(raisedStart, raisedEnd);
    const float units = static_cast<float>(radius) / kel::kFixedOne;
    const float r1 = units + kSweepRadiusTolerance;
    const float r2 = units * units + kSweepRadiusTolerance;

    FixedVec3 low, high;
    fixBoxFromPoints(radius, high, low, raisedStart, raisedEnd);
    SphereContact best;
    for (const CollTriangle* t : mesh.query(low, high, KindWall))
        sweepSphere(*t, s, d, r1, r2, best);
    // Without a contact the outcome is left untouched.
    if (!best.triangle) return SweepClear;

    const LVec& n = best.triangle->normal;
    SweepResult result;
    if (!best.atStart) {
        out.position = fixedOf(best.centre);
        // The contact centre is lowered by the height offset back to the foot.
        out.position.y = offsetFixed(out.position.y, -int64_t{heightOffset});
        // The push is the end's distance past the wall along the normal, plus 0.03, plus 0.006 per
        // retry. With the counter at 2 that adds 0.042.
        const float push = std::fabs(LVec::Dot(n, unitsBetween(out.position, end))) + kWallPushOut +
                           kPushOutPerRetry * static_cast<float>(retryCounter);
        out.remaining = remainingMove(out.position, end, scale(n, push));
        retryCounter = (retryCounter + 1) % kRetries;
        result = SweepContact;
    } else {
        // The sphere stays at the start and is pushed out along the mean normal of the walls it
        // touches, scaled to the move's length.
        out.position = start;
        const float length = std::sqrt(LVec::Dot(d, d));
        out.remaining =
            fixedOf(scale(best.normalSum, length / static_cast<float>(best.startContacts)));
        result = SweepStartContact;
    }

    const LVec horizontal = normalise({direction.x, 0.0f, direction.z});
    const float cosine = LVec::Dot(n, horizontal);
    // The cosine is kept inside acos's domain at both ends. A wall facing straight against the
    // walker gives a cosine of -1, an angle of pi and an out.angle of 0.
    const float angle = cosine >= 1.0f ? 0.0f : cosine <= -1.0f ? kPi : mirel::DMathAcos(cosine);
    out.angle = kPi - angle;
    const LVec move = unitsBetween(start, end);
    // The unraised move is mirrored about the wall's plane: move - 2(n·move)n.
    out.reflection = move - scale(n, 2.0f * LVec::Dot(n, move));
    return result;
}

}  // namespace vor
