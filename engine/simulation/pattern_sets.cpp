/*
 * Holds five fixed tables of unit directions and, on first request, the rotations that carry +Z
 * onto each direction. patternDirections returns a span over a static table. patternRotations
 * builds the rotations for all five sets at once into a function-local static and returns spans
 * into it. Rotation i of a set always belongs to direction i of the same set, and an index outside
 * 0 to 4 gets an empty span from both functions.
 */
#include "engine/simulation/pattern_sets.h"

#include <array>
#include <vector>

#include "engine/simulation/rotation.h"

namespace kel {

namespace {

// Four entries. The order matters, since callers pair each position with the rotation at the same
// position of patternRotations.
constexpr LVec kTetrahedron[] = {{0.816497f, -0.471405f, -0.333333f},
                                 {-0.816497f, -0.471405f, -0.333333f},
                                 {0.0f, 0.0f, 1.0f},
                                 {0.0f, 0.942809f, -0.333333f}};
constexpr LVec kOctahedron[] = {{0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                {1.0f, 0.0f, 0.0f},  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};
constexpr LVec kCube[] = {{-0.816497f, -0.472938f, 0.331154f}, {-0.816497f, 0.472938f, -0.331155f},
                          {0.0f, 0.941261f, 0.33768f},         {0.0f, 0.0f, 1.0f},
                          {0.0f, -0.941261f, -0.33768f},       {0.0f, 0.0f, -1.0f},
                          {0.816497f, 0.472938f, -0.331154f},  {0.816497f, -0.472938f, 0.331155f}};
constexpr LVec kDodecahedron[] = {{-0.356822f, -0.872678f, 0.333333f},
                                  {0.356822f, -0.872678f, 0.333333f},
                                  {0.57735f, -0.745356f, -0.333333f},
                                  {0.0f, -0.666667f, -0.745356f},
                                  {-0.57735f, -0.745356f, -0.333333f},
                                  {-0.57735f, -0.333333f, 0.745356f},
                                  {0.57735f, -0.333333f, 0.745356f},
                                  {0.934172f, -0.127322f, -0.333333f},
                                  {0.0f, 0.0f, -1.0f},
                                  {-0.934172f, -0.127322f, -0.333333f},
                                  {-0.934172f, 0.127322f, 0.333333f},
                                  {0.0f, 0.0f, 1.0f},
                                  {0.934172f, 0.127322f, 0.333333f},
                                  {0.57735f, 0.333333f, -0.745356f},
                                  {-0.57735f, 0.333333f, -0.745356f},
                                  {-0.57735f, 0.745356f, 0.333333f},
                                  {0.0f, 0.666667f, 0.745356f},
                                  {0.57735f, 0.745356f, 0.333333f},
                                  {0.356822f, 0.872678f, -0.333333f},
                                  {-0.356822f, 0.872678f, -0.333333f}};
constexpr LVec kIcosahedron[] = {{-0.525731f, -0.723607f, 0.447214f},
                                 {-0.850651f, 0.276393f, 0.447214f},
                                 {0.0f, 0.894427f, 0.447214f},
                                 {0.850651f, 0.276393f, 0.447214f},
                                 {0.525731f, -0.723607f, 0.447214f},
                                 {0.0f, -0.894427f, -0.447214f},
                                 {-0.850651f, -0.276393f, -0.447214f},
                                 {-0.525731f, 0.723607f, -0.447214f},
                                 {0.525731f, 0.723607f, -0.447214f},
                                 {0.850651f, -0.276393f, -0.447214f},
                                 {0.0f, 0.0f, 1.0f},
                                 {0.0f, 0.0f, -1.0f}};

// This order fixes the set index, from 0 (tetrahedron) to 4 (icosahedron). Each array converts to
// a span of its own length (4, 6, 8, 20 and 12).
constexpr std::array<std::span<const LVec>, kPatternSetCount> kSets = {
    kTetrahedron, kOctahedron, kCube, kDodecahedron, kIcosahedron};

// Finds the axis as +Z x direction and the angle between them. For example, (1, 0, 0) gives axis
// (0, 1, 0) and 90 degrees, which turns +Z onto +X. A direction on the z axis has a vanishing
// cross product, so it is handled first.
LQuat carryPlusZOnto(const LVec& direction) {
    constexpr LVec plusZ{0.0f, 0.0f, 1.0f};
    // Exact comparison: only directions with x and y exactly 0, such as the tables' (0, 0, 1) and
    // (0, 0, -1), take this branch. Nearly axial directions take the general path.
    if (direction.x == 0.0f && direction.y == 0.0f) {
        if (direction.z > 0.0f) return kIdentityRotation;
        // The half turn about y, in x, y, z, w order, carries +Z to -Z.
        if (direction.z < 0.0f) return {0.0f, 1.0f, 0.0f, 0.0f};
    }
    return axisRotation(LVec::Cross(plusZ, direction), LVec::AngleBetween(plusZ, direction));
}

// Fills one vector per set, pushing in the order of that set's directions, so the indices of the
// two spans match.
std::array<std::vector<LQuat>, kPatternSetCount> buildRotations() {
    std::array<std::vector<LQuat>, kPatternSetCount> sets;
    for (int32_t i = 0; i < kPatternSetCount; ++i)
        for (const LVec& d : kSets[static_cast<size_t>(i)])
            sets[static_cast<size_t>(i)].push_back(carryPlusZOnto(d));
    return sets;
}

}  // namespace

// The span points into static storage, so it stays valid for the whole run.
std::span<const LVec> patternDirections(int32_t index) {
    return index >= 0 && index < kPatternSetCount ? kSets[static_cast<size_t>(index)]
                                                  : std::span<const LVec>{};
}

std::span<const LQuat> patternRotations(int32_t index) {
    // Built on the first call only, and initialisation of a local static is thread-safe in C++.
    // The vectors are never modified afterwards, so the spans returned stay valid.
    static const std::array<std::vector<LQuat>, kPatternSetCount> rotations = buildRotations();
    if (index < 0 || index >= kPatternSetCount) return {};
    return rotations[static_cast<size_t>(index)];
}

}  // namespace kel
