/*
 * Takes one step of a land walk inside a single triangle and picks the next triangle when the step
 * reaches an edge or a vertex. A WalkVisitor supplies three strategies: the direction laid on the
 * triangle, the displacement for a budget, and the cost of a move. The plain set follows the
 * facing, and the slip set runs downhill with a capped fall. stepInTriangle projects the whole
 * budget and counts the edges the end lies outside. None keeps the end, one goes to edgeStep, and
 * two mean a vertex, where chooseFromFan ranks the fan's unvisited triangles. The LandStep it
 * returns says whether the walker moved, where to, at what cost, and which triangle follows; the
 * caller applies it.
 */
#include "engine/field/movement/land_step.h"

#include <algorithm>
#include <cmath>

#include "engine/field/collision/vec_math.h"

namespace vor {

namespace {

constexpr float kEps = 1e-5f;

FixedVec3 fixedOf(const LVec& units) {
    FixedVec3 v;
    v.setFromFloat(units);
    return v;
}

// The facing direction in the triangle's plane: its y chosen so that it runs along the plane,
// then normalised; unchanged on a (nearly) vertical triangle.
LVec plainDirectionOn(const CollTriangle& t, const LVec& d) {
    if (std::fabs(t.normal.y) < kEps) return d;
    LVec out = d;
    // Setting out.y = d.y - (n·d)/n.y gives n·out = 0. For example, d = (0, 0, 1) on n = (0, 0.8,
    // -0.6) gives n·d = -0.6 and out.y = 0.75, and (0, 0.75, 1) normalises to (0, 0.6, 0.8), which
    // points uphill.
    out.y = d.y - LVec::Dot(t.normal, d) / t.normal.y;
    return normalise(out);
}

LVec plainDisplacement(const LVec& direction, int32_t budget, float) {
    // Converts the fixed budget to units along the direction.
    return scale(direction, static_cast<float>(budget) / kel::kFixedOne);
}

int32_t plainCost(const LVec& from, const LVec& to, int32_t, float) {
    const LVec d = to - from;
    // The straight distance, in fixed.
    return kel::toFixed(std::sqrt(LVec::Dot(d, d)));
}

// Straight downhill in the triangle's plane; straight down on a level triangle.
LVec slipDirectionOn(const CollTriangle& t, const LVec&) {
    const LVec& n = t.normal;
    const float s = n.x * n.x + n.z * n.z;
    if (!(s > 0.0f)) return {0.0f, -1.0f, 0.0f};
    // The vector (nx·ny/s, -1, nz·ny/s) has n·v = ny - ny = 0, so it lies in the plane and points
    // downward. The test !(s > 0) also catches a NaN.
    return normalise({n.x * n.y / s, -1.0f, n.z * n.y / s});
}

// The budget's length across, unless that falls further than the factor allows: then the
// factor's fall.
LVec slipDisplacement(const LVec& direction, int32_t budget, float factor) {
    const float across2 = direction.x * direction.x + direction.z * direction.z;
    if (across2 > kEps) {
        // k scales the direction so that its horizontal length equals the budget in units. For
        // example, direction (0.6, -0.8, 0) with a budget of one unit and factor 1 gives k = 1.667
        // and a fall of 1.333, which exceeds 1, so the fall is capped by scaling with 1/0.8 to
        // (0.75, -1, 0).
        const float k = static_cast<float>(budget) / kel::kFixedOne / std::sqrt(across2);
        if (std::fabs(direction.y * k) <= factor) return scale(direction, k);
    }
    if (direction.y * direction.y > kEps) return scale(direction, factor / std::fabs(direction.y));
    // When there is neither a horizontal nor a vertical length to speak of, this takes the
    // smallest fixed step along the direction.
    return scale(direction, 1.0f / kel::kFixedOne);
}

int32_t slipCost(const LVec& from, const LVec& to, int32_t budget, float factor) {
    // A spent factor charges the whole budget.
    if (factor < kEps) return budget;
    const float speed = static_cast<float>(budget) / kel::kFixedOne;
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float across = std::sqrt(dx * dx + dz * dz);
    const float fall = std::fabs(to.y - from.y);
    // The cost is the larger of the horizontal length and the fall scaled by speed/factor. In the
    // example above, an across of 0.75 and a fall of 1 with speed 1 and factor 1 costs one unit,
    // the whole budget.
    return kel::toFixed(speed * std::max(across / speed, fall / factor));
}

// Corners A, B and C for k = 0, 1 and 2. Edge k runs from corner k to corner k + 1.
const LVec& corner(const CollTriangle& t, int k) { return k == 0 ? t.af : k == 1 ? t.bf : t.cf; }
const LVec& edgeNormal(const CollTriangle& t, int k) {
    return k == 0 ? t.en0 : k == 1 ? t.en1 : t.en2;
}

// How far the point lies beyond edge k (the edges' own reference corners: A, B, A).
float beyond(const CollTriangle& t, int k, const LVec& p) {
    // Positive values lie outside the edge; the walk treats anything above -kEps as out.
    return LVec::Dot(edgeNormal(t, k), p - (k == 1 ? t.bf : t.af));
}

// The edge case: the step leaves across edge k, from corner k to corner k + 1.
LandStep edgeStep(const CollTriangle& t, int k, const LVec& p, const LVec& q, float qk,
                  const WalkVisitor& visitor, int32_t budget) {
    LandStep step;
    const LVec& v0 = corner(t, k);
    const LVec& v1 = corner(t, (k + 1) % 3);
    const LVec& en = edgeNormal(t, k);
    const float h = LVec::Dot(en, p - v0);
    // If p is already on edge k and q lies further out, nothing moves and the walk enters the
    // neighbour directly.
    if (h > -kEps && qk > h + kEps) {
        step.next = t.neighbours[k];
        return step;
    }
    // q is dropped onto the edge line, taking en as unit length. Its place along the edge is then
    // found on the edge's largest axis, so the divisor is never the smallest component.
    const LVec onLine = q - scale(en, qk);
    const LVec edge = v1 - v0;
    const float ax = std::fabs(edge.x), ay = std::fabs(edge.y), az = std::fabs(edge.z);
    float along;
    if (ax >= ay && ax >= az) {
        along = (onLine.x - v0.x) / edge.x;
    } else if (ay >= az) {
        along = (onLine.y - v0.y) / edge.y;
    } else {
        along = (onLine.z - v0.z) / edge.z;
    }
    // An end within kEps of either end of the edge snaps to that corner.
    const LVec end = along <= kEps ? v0 : along >= 0.99999f ? v1 : onLine;
    step.moved = true;
    step.end = fixedOf(end);
    step.cost = visitor.cost(p, end, budget, visitor.factor);
    // A step that starts on the edge slides along it and stays in this triangle; otherwise it
    // crosses into the neighbour.
    step.next = h > -kEps ? nullptr : t.neighbours[k];
    return step;
}

}  // namespace

// A linear search over the visitedCount entries recorded so far.
bool WalkVisitor::hasVisited(const CollTriangle* triangle) const {
    for (uint32_t i = 0; i < visitedCount; ++i)
        if (visited[i] == triangle) return true;
    return false;
}

// factor stays 0 here; walkLand copies the state's factor into the visitor on every loop.
WalkVisitor plainWalkVisitor() {
    WalkVisitor visitor;
    visitor.directionOn = plainDirectionOn;
    visitor.displacement = plainDisplacement;
    visitor.cost = plainCost;
    return visitor;
}

WalkVisitor slipWalkVisitor() {
    WalkVisitor visitor;
    visitor.directionOn = slipDirectionOn;
    visitor.displacement = slipDisplacement;
    visitor.cost = slipCost;
    return visitor;
}

// q is where the whole budget would carry the walker. The number of edges it lies outside decides
// the case: none, one (edgeStep), or two or more (a vertex).
LandStep stepInTriangle(const WalkState& state, const WalkVisitor& visitor) {
    const CollTriangle& t = *state.triangle;
    const LVec p = state.position.toFloat();
    const LVec direction = visitor.directionOn(t, state.direction);
    const LVec q = add(p, visitor.displacement(direction, state.budget, visitor.factor));
    const float qd[3] = {beyond(t, 0, q), beyond(t, 1, q), beyond(t, 2, q)};
    const bool out[3] = {qd[0] > -kEps, qd[1] > -kEps, qd[2] > -kEps};
    const int count = out[0] + out[1] + out[2];

    // q is inside, so the whole displacement is taken and the walk stays in this triangle.
    if (count == 0) {
        LandStep step;
        step.moved = true;
        step.end = fixedOf(q);
        step.cost = visitor.cost(p, q, state.budget, visitor.factor);
        return step;
    }
    if (count == 1) {
        const int k = out[0] ? 0 : out[1] ? 1 : 2;
        return edgeStep(t, k, p, q, qd[k], visitor, state.budget);
    }
    // A vertex: edges 0 and 1 meet at B, 0 and 2 at A, 1 and 2 at C.
    int first, second, vertex;
    // With all three edges out, the first matching pair decides.
    if (out[0] && out[1]) {
        first = 0, second = 1, vertex = 1;
    } else if (out[0] && out[2]) {
        first = 0, second = 2, vertex = 0;
    } else {
        first = 1, second = 2, vertex = 2;
    }
    const LVec& v = corner(t, vertex);
    const float h1 = beyond(t, first, p), h2 = beyond(t, second, p);
    const bool pOut1 = h1 > -kEps, pOut2 = h2 > -kEps;
    LandStep step;
    CollTriangle* const* fan = t.fans[vertex];
    // If p is inside both edges, the step runs to the vertex and the next triangle comes from the
    // fan.
    if (!pOut1 && !pOut2) {
        step.moved = true;
        step.end = fixedOf(v);
        step.cost = visitor.cost(p, v, state.budget, visitor.factor);
        step.next = chooseFromFan(fan, state, visitor);
        return step;
    }
    bool snap;
    // With p outside one edge, the step snaps when q is no further out than p. With p outside
    // both, it snaps when q is no further from the vertex than p.
    if (pOut1 && !pOut2) {
        snap = qd[first] <= h1;
    } else if (pOut2 && !pOut1) {
        snap = qd[second] <= h2;
    } else {
        const LVec fromQ = q - v, fromP = p - v;
        snap = LVec::Dot(fromQ, fromQ) <= LVec::Dot(fromP, fromP);
    }
    // A snap ends at the vertex with no next triangle. Otherwise nothing moves and the walk hops
    // straight into the fan's choice.
    if (snap) {
        step.moved = true;
        step.end = fixedOf(v);
        step.cost = visitor.cost(p, v, state.budget, visitor.factor);
        return step;
    }
    step.next = chooseFromFan(fan, state, visitor);
    return step;
}

CollTriangle* chooseFromFan(CollTriangle* const* fan, const WalkState& state,
                            const WalkVisitor& visitor) {
    // Later triangles of a rank overwrite earlier ones, so the last of each rank wins, and the
    // ranks are tried in order.
    CollTriangle* ranked[3] = {};  // first, second and third choice
    for (CollTriangle* const* f = fan; *f; ++f) {
        CollTriangle* t = *f;
        // Triangles already entered without moving are skipped, which keeps hops from going round
        // in a loop.
        if (visitor.hasVisited(t)) continue;
        const LVec d = visitor.directionOn(*t, state.direction);
        const float a[3] = {LVec::Dot(t->en0, d), LVec::Dot(t->en1, d), LVec::Dot(t->en2, d)};
        const int negative = (a[0] < 0) + (a[1] < 0) + (a[2] < 0);
        const int small = (a[0] <= kEps) + (a[1] <= kEps) + (a[2] <= kEps);
        // A triangle with two or more edge normals against the direction is taken at once, ahead
        // of the ranks.
        if (negative >= 2) return t;
        if (negative == 1 && small >= 2) {
            ranked[0] = t;
        } else if (small >= 2) {
            ranked[1] = t;
        } else {
            ranked[2] = t;
        }
    }
    for (CollTriangle* t : ranked)
        if (t) return t;
    // Reached for an empty fan or when every triangle has been visited.
    return nullptr;
}

}  // namespace vor
