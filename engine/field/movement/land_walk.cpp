/*
 * Moves a landed walker across the collision mesh for one frame and resolves overlaps with landed
 * bodies. moveLand builds a WalkContext and WalkState from the request and picks slip or plain
 * strategies by the slope class of the start triangle. It then runs walkLand pass after pass.
 * walkLand repeats stepInTriangle, sweeps each step against walls, checks it against landed
 * objects, and either advances, stops head-on, or hands over to slide. slide walks the leftover
 * displacement as a nested walkLand with plain strategies and one less depth, then charges the
 * outer step by what it achieved. The visitor's visited list is shared by all of these and is
 * reset to the current triangle after every real move. pushApart finds one overlapping body and
 * runs a short moveLand away from it.
 */
#include "engine/field/movement/land_walk.h"

#include <algorithm>
#include <cmath>

#include "engine/field/collision/block_by_objects.h"
#include "engine/field/collision/vec_math.h"
#include "engine/field/collision/wall_sweep.h"
#include "foundation/DMathTrig.h"

namespace vor {

namespace {

// How many nested slides a single pass may start.
constexpr int32_t kSlideDepth = 3;
// The fixed budget of a push-apart walk.
constexpr int32_t kPushBudget = 102;
// A pass that leaves the budget at or below this ends the move.
constexpr int32_t kLeastBudget = 1;  // toFixed(0.001)
// Walks of a frame end after this many passes. Each pass ends against a wall or an object, and
// ordinary walks take a handful; a walker wedged in a corner with a budget near the end of the
// range would otherwise spend it a few units a pass, millions of passes in one frame.
constexpr int32_t kMostPasses = 64;
constexpr int32_t kSweepLift = 31;  // toFixed(0.03): the swept sphere's gap above the ground
constexpr float kTolerance = 1e-5f;
constexpr float kTwoPi = 6.28318530717959f;

float length(const LVec& v) { return std::sqrt(LVec::Dot(v, v)); }

// Cuts the visited list down to one triangle. Only hops made without moving are tracked, and each
// move starts the list afresh.
void visitOnly(WalkVisitor& visitor, CollTriangle* triangle) {
    visitor.visitedCount = 1;
    visitor.visited[0] = triangle;
}

// The budget spent on a step of that cost, and the factor with it.
void charge(WalkState& state, int32_t cost) {
    // The factor shrinks by the share of the budget that is left. A budget of 100, a cost of 25
    // and a factor of 0.8 give a factor of 0.6 and a budget of 75. A budget already spent leaves
    // the factor as it was.
    if (state.budget > 0)
        state.factor *= 1.0f - static_cast<float>(cost) / static_cast<float>(state.budget);
    state.budget -= cost;
}

LVec facing(int32_t angle) {
    // The angle is in fixed radians; sin gives x and cos gives z, matching the atan2(x, z) in
    // pushApart.
    const float radians = static_cast<float>(angle) / kel::kFixedOne;
    return {mirel::DMathSin(radians), 0.0f, mirel::DMathCos(radians)};
}

// Where a walker stops against a wall or an object, what is left of its move and how
// squarely it met the obstacle.
struct Contact {
    FixedVec3 position;
    FixedVec3 remaining;
    // This is zero for objects, so an object stops the walk whenever the slide limit is positive.
    float angle = 0;
};

// The slide along the obstacle: a nested walk of the displacement left, charged to this step
// by the share of the step it covered.
bool slide(const WalkContext& context, WalkState& state, WalkVisitor& visitor, int depth,
           const LandStep& step, const Contact& contact) {
    const LVec left = contact.remaining.toFloat();
    const float leftLength = length(left);
    // If there is nothing worth sliding, the walker stops at the contact and pays the step's full
    // cost. The walk counts as progress only if more than 1 was paid.
    if (kel::toFixed(leftLength) <= 1) {
        state.position = contact.position;
        charge(state, step.cost);
        visitOnly(visitor, state.triangle);
        return step.cost > 1;
    }
    const LVec before = state.position.toFloat();
    const LVec reached = contact.position.toFloat();
    WalkState nested = state;
    nested.position = contact.position;
    nested.flags = 0;
    nested.direction = scale(left, 1.0f / leftLength);
    // spent is the cost of the part of the step made before the contact.
    const int32_t spent = visitor.cost(before, reached, state.budget, visitor.factor);
    WalkVisitor plain = plainWalkVisitor();
    const float along = length(plain.directionOn(*state.triangle, nested.direction));
    // along is the length of a normalised plane direction, so the budget comes out close to the
    // leftover length in fixed. For example, a left of 2 units gives toFixed(4 / 2) = toFixed(2).
    nested.budget =
        kel::toFixed(leftLength * leftLength /
                     (along * static_cast<float>(kel::toFixed(leftLength)) / kel::kFixedOne));
    nested.factor =
        state.factor *
        std::clamp(1.0f - static_cast<float>(spent) / static_cast<float>(state.budget), 0.0f, 1.0f);
    // Slides always walk with the plain strategies; moveLand restores the pass's own strategies
    // before each pass.
    visitor.directionOn = plain.directionOn;
    visitor.displacement = plain.displacement;
    visitor.cost = plain.cost;
    visitOnly(visitor, state.triangle);
    const bool goesOn = walkLand(context, nested, visitor, depth - 1);

    // The step is charged by what the slide achieved: z = share + (1 - share)·walked/leftLength.
    // For example, half the step made before the wall and 1 of 2 leftover units walked gives z =
    // 0.75, so a cost of 40 charges 30 and the factor keeps a quarter.
    const float share = length(unitsBetween(state.position, contact.position)) /
                        length(unitsBetween(state.position, step.end));
    const float walked = length(unitsBetween(contact.position, nested.position));
    const float z = std::clamp(share + (1.0f - share) * walked / leftLength, 0.0f, 1.0f);
    const int32_t charged = kel::roundToInt32(static_cast<float>(step.cost) * z);
    state.triangle = nested.triangle;
    state.position = nested.position;
    state.budget -= charged;
    state.flags |= nested.flags;
    state.factor *= 1.0f - z;
    state.reflection = nested.reflection;
    visitOnly(visitor, state.triangle);
    return goesOn && charged > 1;
}

}  // namespace

bool walkLand(const WalkContext& context, WalkState& state, WalkVisitor& visitor, int depth) {
    for (;;) {
        // Every triangle entered must have the start's slope class. Crossing onto the other class
        // ends the walk there without a move.
        const bool steep = static_cast<int64_t>(state.triangle->attribute) >= context.slipLimit;
        if (steep != context.startSteep) return false;
        visitor.factor = state.factor;
        // The direction is laid again on each triangle, so it follows the ground from one triangle
        // to the next.
        state.direction = visitor.directionOn(*state.triangle, state.direction);

        const LandStep step = stepInTriangle(state, visitor);
        // A zero-length hop with no next triangle is stuck. A triangle already hopped into, or a
        // full list, ends the walk; otherwise the triangle is recorded and entered.
        if (!step.moved) {
            if (!step.next) {
                state.flags |= kLandStuck;
                return false;
            }
            if (visitor.hasVisited(step.next) ||
                visitor.visitedCount >= WalkVisitor::kVisitedCapacity)
                return false;
            visitor.visited[visitor.visitedCount++] = step.next;
            state.triangle = step.next;
            continue;
        }
        // A move that costs nothing would never use up the budget, so it counts as stuck.
        if (step.cost == 0) {
            state.flags |= kLandStuck;
            return false;
        }

        SweepOutcome wall;
        // The sweep's lift is the radius plus kSweepLift.
        const SweepResult swept = sweepPoint(
            context.mesh, wall, state.position, step.end, context.radius, state.direction,
            offsetFixed(context.radius, kSweepLift), context.retryCounter);
        Contact contact;
        FixedVec3 stop, remaining;
        // When clear of walls, objects are checked along the whole step. After a wall contact they
        // are checked only up to the wall, and an object met first wins with angle 0.
        if (swept == SweepClear) {
            if (!blockByObjects(context.objects, state.position, step.end, context.radius,
                                context.height, context.entity, stop, remaining)) {
                state.position = step.end;
                if (step.next) state.triangle = step.next;
                charge(state, step.cost);
                visitOnly(visitor, state.triangle);
                // With a next triangle and budget left, the walk goes on within this call.
                // Otherwise it reports progress when more than 1 was paid.
                if (step.next && state.budget > 0) continue;
                return step.cost > 1;
            }
            contact = {stop, remaining, 0.0f};
        } else {
            state.reflection = wall.reflection;
            if (blockByObjects(context.objects, state.position, wall.position, context.radius,
                               context.height, context.entity, stop, remaining)) {
                contact = {stop, remaining, 0.0f};
            } else {
                contact = {wall.position, wall.remaining, wall.angle};
            }
        }

        // A contact below the slide limit ends the move: budget and factor are spent and
        // kLandStopped is set.
        if (kel::toFixed(contact.angle) < context.slideLimit) {
            state.position = contact.position;
            state.flags |= kLandStopped;
            state.budget = 0;
            state.factor = 0;
            visitOnly(visitor, state.triangle);
            return false;
        }
        // Out of slide depth, the walker stays where it stood before this step.
        if (depth <= 0) return false;
        return slide(context, state, visitor, depth, step, contact);
    }
}

void moveLand(MapSpace& space, LandMoveRequest& request) {
    // With nothing to spend or no ground, the request position and triangle come back with no
    // flags, and the reflection is left as given.
    if (request.budget <= 0 || !request.triangle) {
        request.resultTriangle = request.triangle;
        request.resultPosition = request.position;
        request.resultFlags = 0;
        return;
    }
    WalkContext context{space.collision.mesh, space.objects, space.retryCounter};
    context.entity = request.entity;
    context.radius = request.radius;
    context.height = request.height;
    context.slideLimit = request.options & kSlideLimitValid ? request.slideLimit : kNoLimit;
    context.slipLimit = request.options & kSlipLimitValid ? request.slipLimit : kNoLimit;
    // The slope class of the start triangle fixes the strategies and the class that every later
    // triangle must match.
    context.startSteep = static_cast<int64_t>(request.triangle->attribute) >= context.slipLimit;

    WalkState state;
    state.triangle = request.triangle;
    state.position = request.position;
    state.budget = request.budget;
    state.direction = facing(request.angle);
    state.reflection = request.reflection;
    // slipFall is given in fixed and becomes the factor in units.
    state.factor = static_cast<float>(request.slipFall) / kel::kFixedOne;
    const WalkVisitor strategies = context.startSteep ? slipWalkVisitor() : plainWalkVisitor();
    WalkVisitor visitor = strategies;
    visitOnly(visitor, state.triangle);
    // Each pass restores the strategies that a slide may have replaced. Passes end when a walk
    // makes no progress, when at most kLeastBudget is left, or after kMostPasses.
    for (int32_t pass = 0; pass < kMostPasses; ++pass) {
        visitor.directionOn = strategies.directionOn;
        visitor.displacement = strategies.displacement;
        visitor.cost = strategies.cost;
        if (!walkLand(context, state, visitor, kSlideDepth) || state.budget <= kLeastBudget) break;
    }

    request.resultTriangle = state.triangle;
    request.resultPosition = state.position;
    request.resultFlags = state.flags;
    // kLandSteep reports the class of the end triangle, whatever the walk started on.
    if (state.triangle && static_cast<int64_t>(state.triangle->attribute) >= context.slipLimit)
        request.resultFlags |= kLandSteep;
    request.reflection = state.reflection;
}

bool pushApart(MapSpace& space, PushRequest& request) {
    const FixedVec3& p = request.position;
    FixedVec3 low, high;
    // Only landed bodies in the box around the walker are candidates. The walker's own body is
    // skipped, as is a body at exactly the same x and z, which gives no direction to push in.
    walkerBox(p, p, request.radius, request.height, low, high);
    const CollCylinder* other = nullptr;
    for (IndexNode* node :
         space.objects.indexCollect(low, high, kIndexLanded, IndexNode::Kind::Body)) {
        const CollCylinder* c = CollCylinder::of(node);
        if (c == request.entity) continue;
        const int64_t dx = int64_t{p.x} - c->x, dz = int64_t{p.z} - c->z;
        if (dx == 0 && dz == 0) continue;
        const float reach = units(int64_t{request.radius} + c->radius);
        const float ux = units(dx), uz = units(dz);
        // An overlap needs the centres within the sum of the radii across, with kTolerance. It
        // also needs the walker's span from y to y + height to meet the body's span from y +
        // bottom to y + top. Only the first overlapping body is used.
        if (ux * ux + uz * uz > reach * reach + kTolerance) continue;
        const int64_t top = int64_t{p.y} + request.height;
        if (top < int64_t{c->y} + c->bottom || p.y > int64_t{c->y} + c->top) continue;
        other = c;
        break;
    }
    if (!other) return false;

    // The angle points from the body to the walker, as atan2(x, z) to match facing, and is moved
    // into [0, 2π) before it goes to fixed.
    float angle = mirel::DMathAtan2(units(int64_t{p.x} - other->x), units(int64_t{p.z} - other->z));
    if (angle < 0.0f) angle += kTwoPi;
    LandMoveRequest walk;
    walk.entity = request.entity;
    walk.triangle = request.triangle;
    walk.radius = request.radius;
    walk.height = request.height;
    walk.position = request.position;
    walk.budget = kPushBudget;
    walk.angle = kel::toFixed(angle);
    // A slide limit of 0 stops only on contacts with a negative angle, so the push slides along
    // whatever it meets.
    walk.options = kSlideLimitValid;
    walk.slideLimit = 0;
    moveLand(space, walk);
    request.resultTriangle = walk.resultTriangle;
    request.resultPosition = walk.resultPosition;
    // Returns true whenever a body overlapped, even if the walk did not move.
    return true;
}

}  // namespace vor
