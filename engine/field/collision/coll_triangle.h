#pragma once
// One triangle of the field map's collision mesh: its fixed-point corners, the float geometry
// every collision test reads (computed once by prepare), its adjacency within its layer, its
// map group and the entities standing on it.
#include <cstddef>
#include <cstdint>

#include "engine/field/collision/map_records.h"
#include "engine/simulation/fixed_point.h"
#include "framework/core/list.h"
#include "framework/spatial/spatial.h"
#include "render3d/maths/LVec.h"

namespace vor {

using kel::FixedVec3;

// The layers of the mesh; a free slot has none.
enum CollLayer : int32_t { LayerLand = 0, LayerWall = 1, LayerCeiling = 2, LayerNone = 3 };

// The kind bits the mesh index filters by, and the query masks.
enum CollKind : uint32_t { KindLand = 1, KindWall = 2, KindCeiling = 4, KindBullet = 8 };

// Group flags the kind bits follow.
constexpr uint32_t kGroupNotBlocking = 1u << 0;
constexpr uint32_t kGroupBulletsPass = 1u << 1;

class CollEntity;

// What an entity standing on a triangle embeds: its link in the triangle's rider list and the
// entity itself.
struct RiderLink {
    PEL_LIST_LINK link{};
    CollEntity* entity = nullptr;
};

struct alignas(64) CollTriangle {
    static constexpr size_t kFanCapacity = 13;  // 12 entries and the terminating null
    // Bands accept projections onto an edge from -k to 1 + k of its squared length.
    static constexpr float kBand = 0.1025f;

    CollTriangle();
    CollTriangle(const CollTriangle&) = delete;
    CollTriangle& operator=(const CollTriangle&) = delete;

    // What the index walk and the point and bullet tests read comes first, within two cache
    // lines: the index link, then (derived by prepare, in world units) the normal, A, the
    // layer, the edge normals and B.
    PEL_SPATIAL_LINK indexLink{};  // its flags word is the kind bits
    LVec normal{};
    LVec af{};
    int32_t layer = LayerNone;
    LVec en0{}, en1{}, en2{};  // outward in-plane edge normals
    LVec bf{};

    FixedVec3 a, b, c;
    uint32_t attribute = 0;  // slope to +y in 1/1024 radian

    // The rest derived by prepare, in world units.
    LVec cf{};
    LVec e0{}, e1{}, e2{};  // B - A, C - B, A - C
    LVec u{};               // the local frame's first axis, along A to B
    float lenAB = 0;
    float cu = 0, cv = 0;    // C in the local frame
    float bcu = 0, bcv = 0;  // B to C in the local frame
    float band0Low = 0, band0High = 0;
    float band1Low = 0, band1High = 0;
    float band2Low = 0, band2High = 0;
    float perpBC[2] = {};
    float perpCA[2] = {};

    CollTriangle* neighbours[3] = {};          // across A-B, B-C, C-A
    CollTriangle* fans[3][kFanCapacity] = {};  // at A, B, C; null-terminated
    int32_t landGroup = -1;
    MapGroup* group = nullptr;
    uint32_t groupFlags = 0;  // the group's flags, refreshed by the map
    uint32_t state = 0;       // bit 0: in the mesh index
    PEL_LIST riders;          // RiderLink elements
    uint32_t stamp = 0;       // visit stamp of the decal projection

    uint32_t kindBits() const { return indexLink.flags; }

    // Fills every derived field from the layer, corners and group; clears the index state,
    // the stamp and the rider list.
    void prepare();

    // Moves the triangle's corners (and their float copies) without touching its index entry
    // or the rest of its geometry: for moves that do not turn it.
    void setVertices(const FixedVec3& newA, const FixedVec3& newB, const FixedVec3& newC);

    // Whether the point lies in the triangle's prism, up to 1e-5 units outside an edge.
    bool containsPoint(const LVec& p) const;
    // The line through the two fixed points against the triangle's plane: false only when the
    // line runs parallel to it; t is not limited.
    bool intersectSegment(const FixedVec3& start, const FixedVec3& end, float& t, LVec& hit) const;
    // The segment itself against the triangle: 0 <= t <= 1 and the hit inside; the hit in
    // fixed point.
    bool hitSegment(const FixedVec3& start, const FixedVec3& end, FixedVec3& hit) const;
    // The sphere test of the wall sweep, with r1 = radius + 1e-5 and r2 = radius^2 + 1e-5.
    bool touchesSphere(const LVec& centre, float r1, float r2) const;

    // Appends the entity's link to the rider list.
    void addRider(RiderLink& rider);
    // Unlinks the entity's link (nothing when it is in no list) and calls the list's leave
    // callback with the entity's link.
    void removeRider(RiderLink& rider);
};

}  // namespace vor
