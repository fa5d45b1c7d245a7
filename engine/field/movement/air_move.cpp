/*
 * Moves an airborne walker for one frame and writes the outcome into the request: the end
 * position, a landed triangle, the kAirCeiling or kAirWall bits and a reflection. moveAir first
 * clears the results and, when the walker is leaving land with upward speed, raises the start onto
 * the land plane. It then runs the vertical speed alone: falling stops on the first land crossed,
 * and rising stops under the first ceiling. Any horizontal speed then goes to stepAir. stepAir
 * sweeps that move against ceilings, land and walls, and a wall met at a slant turns it into a
 * slide along the wall, or a push-out when the sweep starts inside the wall.
 */
#include <cmath>

#include "engine/field/collision/move_requests.h"
#include "engine/field/collision/vec_math.h"
#include "engine/field/collision/wall_sweep.h"
#include "foundation/DMathTrig.h"

namespace vor {

namespace {

// The fixed height above the land plane at which a take-off starts.
constexpr int32_t kTakeOffLift = 5;
// Limits stepAir to three redirections. Attempts 0 to 3 each sweep, and a fourth blocked sweep
// leaves the walker at its latest start.
constexpr int kAirRetries = 3;

// Mirrors d about the plane of n. For a unit n, d = (1, -1, 0) against n = (0, 1, 0) gives Dot =
// -1 and the result (1, 1, 0).
LVec reflect(const LVec& d, const LVec& n) { return d - scale(n, 2.0f * LVec::Dot(n, d)); }

// The horizontal phase: a move along the direction by the speed against ceilings, land and
// walls; a wall met at a slant goes on along it with the displacement left, up to three
// times.
void stepAir(MapSpace& space, AirMoveRequest& request, FixedVec3 start, LVec direction,
             int32_t speed) {
    CollMesh& mesh = space.collision.mesh;
    // A contact stops the move only when its wall angle, in fixed, is below this limit. Without
    // the option bit, kNoLimit applies.
    const int32_t slideLimit = request.options & kSlideLimitValid ? request.slideLimit : kNoLimit;
    // The extra fixed rise or fall of the target. It is zero on the first attempt and is later set
    // from a slide's y part, because direction itself stays horizontal.
    int32_t vertical = 0;
    for (int attempt = 0;; ++attempt) {
        const float reach = static_cast<float>(speed);
        // Each axis is rounded to whole fixed units, and the vertical part is summed in 64 bits
        // before offsetFixed.
        const FixedVec3 target{
            offsetFixed(start.x, kel::roundToInt32(direction.x * reach)),
            offsetFixed(start.y, int64_t{vertical} + kel::roundToInt32(direction.y * reach)),
            offsetFixed(start.z, kel::roundToInt32(direction.z * reach))};
        FixedVec3 clipped, landed;
        // The ceiling test runs on the full target and returns its end in clipped. The land test
        // then runs from start to that point, and its landing point becomes the end that the sweep
        // and the result use.
        CollTriangle* ceiling = mesh.findCeilingCrossing(target, start, request.height, clipped);
        CollTriangle* land = mesh.findLandCrossing(start, clipped, landed);
        clipped = landed;

        SweepOutcome wall;
        // With no speed there is nothing to sweep, so the clipped point counts as clear.
        const SweepResult swept = speed > 0 ? sweepPoint(mesh, wall, start, clipped, request.radius,
                                                         direction, 0, space.retryCounter)
                                            : SweepClear;
        if (swept == SweepClear) {
            request.resultPosition = clipped;
            // A ceiling takes precedence over land. Its reflection is of the whole intended
            // displacement, not only the part that was made.
            if (ceiling) {
                request.resultCode |= kAirCeiling;
                request.reflection = reflect(unitsBetween(start, target), ceiling->normal);
            } else if (land) {
                request.resultTriangle = land;
            }
            return;
        }
        // A contact at an angle below the slide limit stops the walker on the wall and keeps the
        // sweep's reflection.
        if (swept == SweepContact && kel::toFixed(wall.angle) < slideLimit) {
            request.resultPosition = wall.position;
            request.resultCode |= kAirWall;
            request.reflection = wall.reflection;
            return;
        }
        // This is checked before any redirection, so the fourth blocked sweep returns the start as
        // moved by earlier push-outs or slides.
        if (attempt == kAirRetries) {
            request.resultPosition = start;
            return;
        }
        // The sweep began inside a wall. The push-out is swept on its own and moves start as far
        // as it got, whether clear or blocked. Direction and speed carry over to the next attempt.
        if (swept == SweepStartContact) {
            // Out of the wall first: as far along the push-out as the walls let it go.
            const FixedVec3 pushed{offsetFixed(start.x, wall.remaining.x),
                                   offsetFixed(start.y, wall.remaining.y),
                                   offsetFixed(start.z, wall.remaining.z)};
            SweepOutcome out;
            const SweepResult again = sweepPoint(mesh, out, start, pushed, request.radius,
                                                 direction, 0, space.retryCounter);
            const FixedVec3 before = start;
            if (again == SweepClear) {
                start = pushed;
            } else if (again == SweepContact) {
                start = out.position;
            }
            // If the push-out made no progress, speed 0 makes the next attempt skip the sweep and
            // take its end as clear.
            if (start == before) speed = 0;
            continue;
        }
        // Along the wall with what is left, as long as the move before the wall.
        start = wall.position;
        // left is the sweep's leftover displacement along the wall, and it is stretched to the
        // length from the wall to the old target. For example, a left of length 2 with a rest of
        // length 6 is scaled by 3.
        const LVec left = wall.remaining.toFloat();
        const LVec rest = unitsBetween(start, target);
        const float leftLength = std::sqrt(LVec::Dot(left, left));
        const LVec along =
            leftLength > 0.0f ? scale(left, std::sqrt(LVec::Dot(rest, rest)) / leftLength) : left;
        // The stretched vector is split into a horizontal unit direction, its horizontal length as
        // speed and its y as vertical, both in fixed.
        const float across = std::sqrt(along.x * along.x + along.z * along.z);
        direction = across > 0.0f ? LVec{along.x / across, 0.0f, along.z / across} : LVec{};
        speed = kel::toFixed(across);
        vertical = kel::toFixed(along.y);
        // A slide with no length on any axis ends the move at the wall.
        if (speed == 0 && vertical == 0) {
            request.resultPosition = start;
            return;
        }
    }
}

}  // namespace

void moveAir(MapSpace& space, AirMoveRequest& request) {
    CollMesh& mesh = space.collision.mesh;
    // The results start as staying put: no triangle, no code, and the request position.
    request.resultTriangle = nullptr;
    request.resultCode = 0;
    request.resultPosition = request.position;
    FixedVec3 start = request.position;

    // On take-off from land, start is raised to the land plane plus kTakeOffLift, found with a
    // one-unit vertical segment. If a ceiling lies between that point and the request position,
    // the walker stays on its land triangle where it stood.
    if (request.landTriangle && request.verticalSpeed > 0) {
        float t = 0;
        LVec onPlane;
        const FixedVec3 above{start.x, offsetFixed(start.y, kOneUnit), start.z};
        if (request.landTriangle->intersectSegment(start, above, t, onPlane))
            start.y = offsetFixed(kel::toFixed(onPlane.y), kTakeOffLift);
        FixedVec3 point;
        if (mesh.findCeilingCrossing(start, request.position, request.height, point)) {
            request.resultTriangle = request.landTriangle;
            return;
        }
    }

    // The vertical phase runs before the horizontal one. Falling ends on the first land crossed,
    // and rising ends under the first ceiling.
    if (request.verticalSpeed != 0) {
        const FixedVec3 target{start.x, offsetFixed(start.y, request.verticalSpeed), start.z};
        FixedVec3 hit;
        if (request.verticalSpeed < 0) {
            if (CollTriangle* land = mesh.findLandCrossing(start, target, hit)) {
                request.resultPosition = hit;
                request.resultTriangle = land;
                return;
            }
        } else if (CollTriangle* ceiling =
                       mesh.findCeilingCrossing(target, start, request.height, hit)) {
            request.resultPosition = hit;
            request.resultCode |= kAirCeiling;
            // The reflection uses the full velocity. The angle is in fixed radians, sin gives x
            // and cos gives z, both scaled by the horizontal speed, the vertical speed is y, and
            // the vector is normalised.
            const float radians = static_cast<float>(request.angle) / kel::kFixedOne;
            const float across = static_cast<float>(request.horizontalSpeed);
            const LVec velocity = normalise({mirel::DMathSin(radians) * across,
                                             static_cast<float>(request.verticalSpeed),
                                             mirel::DMathCos(radians) * across});
            request.reflection = reflect(velocity, ceiling->normal);
            return;
        }
        // Nothing was crossed, so the horizontal phase starts from the end of the vertical move.
        start = target;
    }

    // This is set here so that a zero horizontal speed returns the vertical result.
    request.resultPosition = start;
    if (request.horizontalSpeed == 0) return;
    // A negative speed flies backwards: as the positive speed the other way, so that walls stop
    // it too.
    const float radians = static_cast<float>(request.angle) / kel::kFixedOne;
    const float sign = request.horizontalSpeed < 0 ? -1.0f : 1.0f;
    // Negating in 64 bits keeps the lowest int32 from overflowing before offsetFixed.
    const int32_t speed = request.horizontalSpeed < 0
                              ? offsetFixed(0, -int64_t{request.horizontalSpeed})
                              : request.horizontalSpeed;
    stepAir(space, request, start,
            {sign * mirel::DMathSin(radians), 0.0f, sign * mirel::DMathCos(radians)}, speed);
}

}  // namespace vor
